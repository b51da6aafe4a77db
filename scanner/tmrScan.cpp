#include "scanner/tmrScan.h"

#include "platform/Date.h"
#include "scanner/Alerts.h"
#include "scanner/Libraries.h"
#include "scanner/myPing.h"
#include "scanner/tmrPingTimeout.h"

namespace {
const QChar CR(13);

QString stamp(const platform::Date& moment) {
    return moment.ShortDate() + QLatin1Char(' ') + moment.LongTime();
}
}  // namespace

void tmrScan::Event_Action() {
    startScanning();
}

void tmrScan::startScanning() {
    using namespace Libraries;
    scanning_ = true;
    downDomains.clear();
    errors = 0;
    readDomains();
    setMode(ModeOff);
    current = 1;
    buildStatusItem(StatusForm::Scanning, domainCount(), std::nullopt);
    if (logEverything) logLine = stamp(platform::Date()) + QStringLiteral(" - Began Scanning...");
    testServers();
}

void tmrScan::testServers() {
    using namespace Libraries;
    if (current > domainCount()) {
        completedScan();
        return;
    }
    thePingShell->pingDomain(server[current]);
    theTimeOutTimer->setMode(ModeSingle);
}

void tmrScan::completedScan() {
    using namespace Libraries;
    theTimeOutTimer->setMode(ModeOff);
    thePingShell->Close();
    const platform::Date end;
    if (logEverything) {
        logLine += CR + stamp(end) + QStringLiteral(" - Finished Scanning.") + CR +
                   QString(40, QLatin1Char('-'));
    }
    if (!logLine.isEmpty()) writeToLogFile(logLine);
    logLine.clear();

    buildStatusItem(downDomains.isEmpty() ? StatusForm::Idle : StatusForm::Alert, 0, end);
    if (!downDomains.isEmpty()) {
        if (playSounds) playAlertSound();
        const QString subtitle = errors == 1
                                     ? QStringLiteral("1 Domain Offline")
                                     : QString::number(errors) + QStringLiteral(" Domains Offline");
        postNotification(CreateMessage(subtitle, QStringLiteral("Check the log for details")));
    }
    doNotifications();
    scanning_ = false;
    Reset();
    setMode(ModeMultiple);
}
