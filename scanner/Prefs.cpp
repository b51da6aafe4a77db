// The settings file: nine fields back to back, read once at start-up and written once at quit.
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/BinaryStream.h"
#include "scanner/Libraries.h"
#include "windows/WindowAccess.h"

namespace Libraries {

void readPrefs() {
    const platform::FolderItem file = dataFile(kSettingsFileName);
    if (!file.Exists()) {
        scanInterval = 600000;
        scanIntervalModifier = QStringLiteral("Minutes");
        playSounds = true;
        askOnQuit = true;
        showPreferencesWindow();
        return;
    }
    // A file that exists but cannot be read leaves the initial values; it is not a first run.
    auto stream = file.OpenAsBinaryFile();
    if (!stream) {
        // Kept aside, so that the settings written at quit do not destroy what it holds.
        moveAside(file, kSettingsFileName + QStringLiteral(".unreadable"));
        return;
    }
    askOnQuit = stream->ReadBoolean();
    scanInterval = stream->ReadDouble();
    scanIntervalModifier = QString::fromUtf8(stream->ReadPString());
    playSounds = stream->ReadBoolean();
    sendEmail = stream->ReadBoolean();
    email = QString::fromUtf8(stream->ReadPString());
    sendSMS = stream->ReadBoolean();
    carrier = QString::fromUtf8(stream->ReadPString());
    smsEmail = QString::fromUtf8(stream->ReadPString());
}

void writePrefs() {
    platform::BinaryStream out;
    out.WriteBoolean(askOnQuit);
    out.WriteDouble(scanInterval);
    out.WritePString(scanIntervalModifier.toUtf8());
    out.WriteBoolean(playSounds);
    out.WriteBoolean(sendEmail);
    out.WritePString(email.toUtf8());
    out.WriteBoolean(sendSMS);
    out.WritePString(carrier.toUtf8());
    out.WritePString(smsEmail.toUtf8());

    const platform::FolderItem file = dataFile(kSettingsFileName);
    std::error_code ec;
    std::filesystem::create_directories(file.path().parent_path(), ec);
    // Written beside the old file and renamed over it: a failed write leaves the old one whole.
    file.ReplaceWithBytes(out.bytes());
}

int periodFromInterval(double milliseconds) {
    // A damaged value (negative, not a number) falls back like an interval of 0.
    if (!(milliseconds >= 1)) return 30000;
    if (milliseconds >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int>(std::lround(milliseconds));
}

}  // namespace Libraries
