#include "scanner/myPing.h"

#include <QUrl>
#include <algorithm>

#include "platform/Date.h"
#include "scanner/Libraries.h"
#include "scanner/tmrPingTimeout.h"
#include "scanner/tmrScan.h"

namespace {
// The address an outside DNS resolver answers with for names that do not exist.
constexpr char kRedirectAddress[] = "67.215.65.132";
}  // namespace

myPing::myPing(QObject* parent) : platform::Shell(parent) {
    // The loss figure is judged in the C locale's wording; with plain C, though, ping refuses
    // every name outside ASCII before it looks it up.
    extraEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
}

void myPing::pingDomain(const QString& domain) {
    Mode = 2;
    Execute(QStringLiteral("ping"),
            {QStringLiteral("-c1"), QStringLiteral("--"), argumentFor(domain)});
}

QString myPing::argumentFor(const QString& domain) {
    const bool ascii =
        std::all_of(domain.cbegin(), domain.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) return domain;
    // A name in another script goes in its ASCII form, which any ping can look up; a name that
    // has none goes as it is stored.
    const QByteArray ace = QUrl::toAce(domain);
    return ace.isEmpty() ? domain : QString::fromLatin1(ace);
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
        scan.logLine += QString(CR) + CR + QStringLiteral("====OFFLINE====") + CR + dateStamp(now) +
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
