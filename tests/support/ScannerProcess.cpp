#include "ScannerProcess.h"

#include <QDir>
#include <QFile>
#include <csignal>

#include "TestHome.h"

namespace {
// Each program started by a test writes its standard error to a file of its own.
QString newErrorFile(const TestHome& home) {
    static int started = 0;
    return home.home() + QStringLiteral("/scanner-stderr-%1").arg(++started);
}
}  // namespace

ScannerProcess::ScannerProcess(const TestHome& home, const Options& options)
    : errorFile_(newErrorFile(home)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       options.preferences.isEmpty() ? home.preferences() : options.preferences);
    // A runtime folder of its own: without one, Qt warns on standard error at some moment of
    // its choosing, which would read as the program's own complaint.
    const QString runtime = home.home() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (options.display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(options.desktop);
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(errorFile_);
    if (options.inChild) process_.setChildProcessModifier(options.inChild);
    startChild(process_, QStringLiteral(TARQ_PROGRAM), {});
    process_.waitForStarted();
}

ScannerProcess::~ScannerProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

bool ScannerProcess::terminate() {
    ::kill(pid_t(process_.processId()), SIGTERM);
    return process_.waitForFinished(10000);
}

QByteArray ScannerProcess::standardError() const {
    return readFile(errorFile_);
}
