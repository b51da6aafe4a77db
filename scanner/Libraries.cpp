/*
 * Defines the process-wide settings and scanner state with their start values, and the free
 * routines that stamp times, find the program's files, move files aside and tidy up. dataFile
 * chooses its folder anew on each call, so the settings file follows the marker file as it appears
 * or goes away. moveAside and removeStaleReplacements only act on paths that dataFile or the
 * preferences folder give.
 */
#include "scanner/Libraries.h"

#include "platform/SpecialFolder.h"

namespace Libraries {

double scanInterval = 0;
QString smsEmail;
bool sendSMS = false;
QString email;
bool sendEmail = false;
QString scanIntervalModifier;
QPointer<tmrScan> theTimer;
bool askOnQuit = false;
// Starts with one empty element so that real entries begin at index 1; searches from index 1 never
// match this placeholder.
QStringList domainNotified{QString()};
bool playSounds = false;
QString carrier;
QPointer<myPing> thePingShell;
QPointer<tmrPingTimeout> theTimeOutTimer;
QString theLog;
bool logEverything = false;
platform::StatusItem* myMenuIcon = nullptr;
QPointer<MyNotificationCenter> m;
std::optional<platform::Date> lastRead;
int32_t errors = 0;

QString dateStamp(const platform::Date& moment) {
    return moment.ShortDate() + QLatin1Char(' ') + moment.LongTime();
}

platform::FolderItem dataFile(const QString& name) {
    const platform::FolderItem preferences = platform::SpecialFolder::Preferences();
    if (preferences.Child(kMarkerFileName).Exists()) {
        return platform::SpecialFolder::UserHome()
            .Child(QStringLiteral("Dropbox"))
            .Child(QStringLiteral("Tarnquill Library"))
            .Child(name);
    }
    return preferences.Child(name);
}

bool moveAside(const platform::FolderItem& file, const QString& asideName) {
    if (file.Rename(asideName)) return true;
    // Tries at most 100 names: asideName itself, then asideName.1 up to asideName.99. For example,
    // with x and x.1 taken, the file ends up as x.2.
    for (int n = 1; n <= 99; ++n)
        if (file.Rename(asideName + QLatin1Char('.') + QString::number(n))) return true;
    return false;
}

void removeStaleReplacements() {
    const platform::FolderItem preferences = platform::SpecialFolder::Preferences();
    // The settings file is found through dataFile, so it may be in the synced folder; both logs
    // are always in the preferences folder.
    for (const platform::FolderItem& file :
         {dataFile(kSettingsFileName), preferences.Child(kLogFileName),
          preferences.Child(kFallbackLogFileName)})
        file.RemoveStaleReplacements();
}

}  // namespace Libraries
