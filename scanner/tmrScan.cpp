#include "scanner/tmrScan.h"

#include <algorithm>
#include <cstdio>

#include "platform/Date.h"
#include "scanner/AccountSettings.h"
#include "scanner/Alerts.h"
#include "scanner/DomainDatabase.h"
#include "scanner/Libraries.h"
#include "scanner/myPing.h"
#include "scanner/tmrPingTimeout.h"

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
    if (logEverything)
        logLine = dateStamp(platform::Date()) + QStringLiteral(" - Began Scanning...");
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
        logLine += CR + dateStamp(end) + QStringLiteral(" - Finished Scanning.") + CR +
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

void tmrScan::readDomains() {
    using namespace Libraries;
    // Cheap while nothing changes: two existence tests, one modification time, one comparison.
    const platform::FolderItem database = dataFile(kDatabaseFileName);
    if (!database.Exists()) return;
    if (!lastRead) lastRead = platform::Date().addDays(-1);
    const platform::Date modified = database.ModificationDate();
    // No time means the file went away since the existence test: as if it were not there.
    if (!modified.moment().isValid()) return;
    if (modified == *lastRead) return;

    server.resize(1);
    // Set before reading, so a database that cannot be read is not tried again until it changes.
    lastRead = modified;
    const auto stream = database.OpenAsBinaryFile();
    if (!stream) return;
    const QStringList domains = readDomainDatabase(*stream, AccountSettings::databaseKey());
    server.append(domains);
    // Read only when it changed, so this is said once per change. They are still pinged.
    if (!domains.isEmpty() && std::none_of(domains.cbegin(), domains.cend(), couldBeDomain)) {
        std::fprintf(stderr,
                     "tarq-scanner: %s decrypts to no record that could be a domain; the key is "
                     "most likely wrong (%s)\n",
                     qPrintable(QString::fromStdString(database.path().string())),
                     qPrintable(AccountSettings::databaseKeyOrigin()));
    }
}
