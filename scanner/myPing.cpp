#include "scanner/myPing.h"

#include "platform/Date.h"
#include "scanner/Libraries.h"
#include "scanner/tmrPingTimeout.h"
#include "scanner/tmrScan.h"

namespace {
// The address an outside DNS resolver answers with for names that do not exist.
constexpr char kRedirectAddress[] = "67.215.65.132";
const QChar CR(13);
}  // namespace

myPing::myPing(QObject* parent) : platform::Shell(parent) {
    // The loss figure is judged in the C locale's wording.
    extraEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
}

void myPing::pingDomain(const QString& domain) {
    Mode = 2;
    Execute(QStringLiteral("ping"), {QStringLiteral("-c1"), QStringLiteral("--"), domain});
}

bool myPing::isOnline(const QByteArray& output) {
    // Linux ping prints "0% packet loss"; other pings print "0.0% packet loss".
    const bool zeroLoss =
        output.contains(" 0% packet loss") || output.contains(" 0.0% packet loss");
    return zeroLoss && !output.contains(kRedirectAddress);
}

void myPing::Event_Completed() {
    using namespace Libraries;
    tmrScan& scan = *theTimer;
    const QByteArray output = ReadAll();
    const QString domain = scan.server.value(scan.current);

    if (!isOnline(output)) {
        scan.downDomains += domain + CR;
        const platform::Date now;
        scan.logLine += QString(CR) + CR + QStringLiteral("====OFFLINE====") + CR +
                        now.ShortDate() + QLatin1Char(' ') + now.LongTime() +
                        QStringLiteral(" - ") + domain + QStringLiteral(" appears to be offline:") +
                        QStringLiteral("\n\n") + QString::fromUtf8(output);
        ++errors;
    } else {
        const qsizetype index = domainNotified.indexOf(domain, 1);
        if (index >= 1) domainNotified.removeAt(index);
    }

    theTimeOutTimer->setMode(platform::Timer::ModeOff);
    theTimeOutTimer->Reset();
    ++scan.current;
    scan.testServers();
}
