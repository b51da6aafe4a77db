#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "platform/Date.h"
#include "platform/FolderItem.h"
#include "platform/UserNotification.h"

namespace platform {
class StatusItem;
class MenuItem;
}  // namespace platform
class tmrScan;
class tmrPingTimeout;
class myPing;
class MyNotificationCenter;

// The process-wide settings and scanner state, and the program's free routines.
namespace Libraries {

// Globals, in the order they are declared and initialised. The objects the application object
// owns are weak pointers: they read as null once it has gone.
extern double scanInterval;           // ms; stored
extern QString smsEmail;              // stored
extern bool sendSMS;                  // stored
extern QString email;                 // stored
extern bool sendEmail;                // stored
extern QString scanIntervalModifier;  // "Seconds", "Minutes" or "Hours"; stored
extern QPointer<tmrScan> theTimer;
extern bool askOnQuit;              // stored
extern QStringList domainNotified;  // notify-once list; element 0 is a placeholder
extern bool playSounds;             // stored
extern QString carrier;             // stored
extern QPointer<myPing> thePingShell;
extern QPointer<tmrPingTimeout> theTimeOutTimer;
extern QString theLog;
extern bool logEverything;  // never stored
extern platform::StatusItem* myMenuIcon;
extern QPointer<MyNotificationCenter> m;
extern std::optional<platform::Date> lastRead;
extern int32_t errors;

// The carriage return that ends the lines of the log entries, the offline list and the mail body.
inline const QChar CR(13);
// A moment as the log and the status menu stamp it: the short date, a blank, the long time.
QString dateStamp(const platform::Date& moment);

// Names of the program's files.
inline const QString kMarkerFileName = QStringLiteral("com.brindlecove.tarq.netreg");
inline const QString kDatabaseFileName = QStringLiteral("com.brindlecove.tarq.db");
inline const QString kSettingsFileName = QStringLiteral("com.brindlecove.tarqmb.dat");
inline const QString kLogFileName = QStringLiteral("com.brindlecove.tarqmb.log");
inline const QString kFallbackLogFileName = QStringLiteral("com.brindlecove.tarqmb.logtmp");
inline const QString kDisplacedLogFileName = QStringLiteral("com.brindlecove.tarq.logtmp2");

// Where the settings file and the domain database live: the synced folder
// ~/Dropbox/Tarnquill Library when the marker file exists in the preferences folder, else the
// preferences folder. Evaluated anew at every call.
platform::FolderItem dataFile(const QString& name);
// Moves a file out of the way within its folder, under `asideName`, or `asideName.N` for the
// first N from 1 to 99 that is free; never overwrites anything. False when it stayed.
bool moveAside(const platform::FolderItem& file, const QString& asideName);
// Removes what a copy of the program that died while writing the settings or the log left
// beside them (each write goes through a temporary file).
void removeStaleReplacements();

// The status item's three forms.
enum class StatusForm { Idle, Scanning, Alert };
void buildStatusItem(StatusForm form, int32_t domainCount,
                     const std::optional<platform::Date>& lastScan);
void StatusItemHandler(platform::MenuItem& item);

void readPrefs();
void writePrefs();
// The scan timer's period for an interval in milliseconds.
int periodFromInterval(double milliseconds);

void readLog();
void writeToLogFile(const QString& entry);

platform::UserNotification CreateMessage(const QString& subtitle, const QString& text);
void doNotifications();

}  // namespace Libraries
