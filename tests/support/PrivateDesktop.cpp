/*
 * Starts an Xvfb server and a dbus-daemon as child processes, reads the display number and the bus
 * address each prints on standard output, and opens a uniquely named connection to that bus. If
 * either line comes back empty, isRunning is false. environment() hands a program only those three
 * variables.
 */
#include "PrivateDesktop.h"

#include "TestHome.h"

PrivateDesktop::PrivateDesktop() {
    xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd: the server picks a free display number and says which once it is ready.
    startChild(xvfb_, QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    const QString number = QString::fromUtf8(firstLineOf(xvfb_));
    // An empty answer leaves display_ empty.
    if (!number.isEmpty()) display_ = QLatin1Char(':') + number;

    busDaemon_.setStandardErrorFile(QProcess::nullDevice());
    // --nofork keeps the daemon as this child, so stopping the process ends the bus.
    startChild(busDaemon_, QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=" TARQ_TEST_SUPPORT_DIR "/session-bus.conf"),
                QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    busAddress_ = QString::fromUtf8(firstLineOf(busDaemon_));
    // Without an address no connection is opened and connectionName_ stays empty, which the
    // destructor checks.
    if (busAddress_.isEmpty()) return;
    // A counter keeps connection names distinct when several desktops exist in one process.
    static int serial = 0;
    connectionName_ = QStringLiteral("private-desktop-%1").arg(++serial);
    QDBusConnection::connectToBus(busAddress_, connectionName_);
}

PrivateDesktop::~PrivateDesktop() {
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
    // The connection is closed first, then the bus daemon, then the X server.
    stopProcess(busDaemon_, false);
    stopProcess(xvfb_, false);
}

QDBusConnection PrivateDesktop::bus() const {
    return QDBusConnection(connectionName_);
}

QProcessEnvironment PrivateDesktop::environment() const {
    // Starts empty rather than from the system environment, so nothing of the test's own session
    // leaks in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    return environment;
}
