// The scan log: the whole text in memory (theLog) and a copy in the preferences folder, replaced
// whole at every write, so a reader never finds it empty or cut.
#include "platform/SpecialFolder.h"
#include "platform/TextStreams.h"
#include "scanner/Libraries.h"
#include "windows/WindowAccess.h"

namespace Libraries {

namespace {
// Set when a log file stood there at start-up but could not be read: the first write must not
// destroy what it holds.
bool keepUnreadableLog = false;

platform::FolderItem logFile() {
    return platform::SpecialFolder::Preferences().Child(kLogFileName);
}

void displaceOldLog(const platform::FolderItem& log) {
    if (log.Exists()) moveAside(log, kDisplacedLogFileName);
}

// The whole of theLog and one line ending in place of the file. False when any write failed (a
// full disk): the file then stays as it was.
bool writeWhole(const platform::FolderItem& file) {
    auto stream = file.CreateTextFile();
    if (!stream) return false;
    stream->WriteLine(theLog);
    return stream->Close();
}
}  // namespace

void readLog() {
    const platform::FolderItem file = logFile();
    auto stream = file.OpenAsTextFile();
    if (!stream) {
        keepUnreadableLog = file.Exists();
        return;
    }
    theLog = stream->ReadAll();
    stream->Close();
}

void writeToLogFile(const QString& entry) {
    if (entry.isEmpty()) return;
    theLog += CR;
    theLog += entry;

    const platform::FolderItem log = logFile();
    if (keepUnreadableLog) {
        displaceOldLog(log);
        keepUnreadableLog = log.Exists();
    }
    if (keepUnreadableLog || !writeWhole(log)) {
        const platform::FolderItem fallback =
            platform::SpecialFolder::Preferences().Child(kFallbackLogFileName);
        if (!writeWhole(fallback)) return;
        displaceOldLog(log);
        fallback.Rename(kLogFileName);
    }
    refreshOpenLogWindow();
}

}  // namespace Libraries
