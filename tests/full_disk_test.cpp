// The settings file and the log when writes fail as on a full disk: through a file size limit
// (RLIMIT_FSIZE, any user) and through a small tmpfs that really fills up (root only).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileReplacement.h"
#include "platform/FolderItem.h"
#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/FileSizeLimit.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/SmallDisk.h"
#include "support/StandInPing.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {
const QByteArray kEntryStart = "====OFFLINE====";

// A log file as the store writes it: whole entries, each ending with the ping's output, and one
// line ending after the last. A file cut anywhere fails this.
bool isWholeLog(const QByteArray& log) {
    return log.startsWith("\r\r\r" + kEntryStart) && log.endsWith("time 0ms\n\n\n") &&
           log.count(kEntryStart) == log.count(" appears to be offline:\n\n") &&
           log.count(kEntryStart) == log.count("100% packet loss");
}

qsizetype entries(const QByteArray& log) {
    return log.count(kEntryStart);
}

// Reads the log again and again while the program writes it, counting the reads that found it
// empty or cut (before the first write, it may not be there yet).
struct LogReader {
    explicit LogReader(QString log) : path(std::move(log)) {}
    void read() {
        const bool existed = QFile::exists(path);
        last = readFile(path);
        ++reads;
        if (isWholeLog(last) || (!existed && last.isEmpty())) return;
        if (bad++ == 0) firstBad = last;
    }
    const QString path;
    QByteArray last;
    QByteArray firstBad;
    int reads = 0;
    int bad = 0;
};

// Settings whose texts make the file about 760 bytes long.
StoredSettings longSettings() {
    StoredSettings settings;
    settings.scanInterval = 200;
    settings.scanIntervalModifier = "Seconds";
    settings.email = QByteArray(250, 'e');
    settings.carrier = QByteArray(250, 'c');
    settings.smsEmail = QByteArray(240, 's');
    return settings;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The settings and a database of one offline domain, for the program in a child process.
struct ScannerFiles {
    explicit ScannerFiles(const TestHome& home, const QString& domain)
        : settings(home.preferencesFile(kSettingsFileName)),
          log(home.preferencesFile(kLogFileName)) {
        writeFile(settings, stored.bytes());
        writeDomainDatabase(home.preferencesFile(kDatabaseFileName), {domainRecord(domain)});
    }
    const StoredSettings stored = longSettings();
    const QString settings;
    const QString log;
};

// A quit while writes fail loses nothing that was on disk: the settings stay byte for byte and
// the log as it was.
void expectAQuitKeepsTheFiles(ScannerProcess& program, const ScannerFiles& files) {
    const QByteArray log = readFile(files.log);
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readFile(files.settings), files.stored.bytes());
    EXPECT_EQ(readFile(files.log), log);
}
}  // namespace

TEST(FullDisk, ALogThatNoLongerFitsStaysAsItWasAndTheFirstWriteWithSpacePutsAllOfItOnDisk) {
    TestHome home;
    const QString log = home.preferencesFile(kLogFileName);
    FileSizeLimit limit(2000);
    QByteArray lastWhole;
    int failed = 0;
    for (int i = 0; i < 16; ++i) {
        writeToLogFile(QStringLiteral("entry %1 ").arg(i) + QString(200, 'x'));
        const QByteArray onDisk = readFile(log);
        if (onDisk == theLog.toUtf8() + '\n') {
            lastWhole = onDisk;
            continue;
        }
        ++failed;
        EXPECT_EQ(onDisk, lastWhole) << "write " << i;
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(theLog.count(QChar(13)), 16);
    // The fallback was tried and failed too: nothing is left beside the log.
    EXPECT_EQ(filesIn(home.preferences()), QStringList({kLogFileName}));

    limit.lift();
    writeToLogFile("with space again");
    EXPECT_EQ(readFile(log), theLog.toUtf8() + '\n');
    EXPECT_EQ(theLog.count(QChar(13)), 17);
}

TEST(FullDisk, SettingsThatCannotBeWrittenWholeLeaveTheFileAsItWas) {
    const StoredSettings stored = longSettings();
    const qsizetype size = stored.bytes().size();
    for (const rlim_t limitBytes : {rlim_t(0), rlim_t(1), rlim_t(size / 2), rlim_t(size - 1)}) {
        TestHome home;
        const QString file = home.preferencesFile(kSettingsFileName);
        writeFile(file, stored.bytes());
        readPrefs();
        askOnQuit = true;
        {
            FileSizeLimit limit(limitBytes);
            writePrefs();
        }
        EXPECT_EQ(readFile(file), stored.bytes()) << "limit " << limitBytes;
        EXPECT_EQ(filesIn(home.preferences()), QStringList({kSettingsFileName}));
    }
}

TEST(FileReplacement, KeepsTheOldPermissionsAndWritesThroughASymbolicLink) {
    TestHome home;
    const QString real = home.home() + "/elsewhere/settings";
    writeFile(real, "old");
    QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString link = home.preferencesFile("linked");
    ASSERT_TRUE(QFile::link(real, link));

    EXPECT_TRUE(platform::FolderItem(link.toStdString()).ReplaceWithBytes("new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), "new");
    EXPECT_EQ(QFileInfo(real).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);

    // Abandoned without a commit: the old file stays and the temporary one goes.
    auto replacement = platform::FolderItem(real.toStdString()).CreateReplacement();
    ASSERT_TRUE(replacement);
    EXPECT_TRUE(replacement->Write("never committed"));
    replacement.reset();
    EXPECT_EQ(readFile(real), "new");
    EXPECT_EQ(filesIn(home.home() + "/elsewhere"), QStringList({"settings"}));
}

// The program itself, in a child process whose writes fail past 700 bytes: the log is never cut,
// space returning puts every entry on disk, and a quit keeps the settings byte for byte.
TEST(FullDisk, TheProgramKeepsItsFilesWholeWhenWritesFailAndCatchesUpWhenSpaceReturns) {
    TestHome home;
    StandInPing ping(home);
    const ScannerFiles files(home, "down.full.disk.test");
    const QString& log = files.log;

    ScannerProcess::Options options;
    options.inChild = [] { FileSizeLimit::applyInChild(700); };
    ScannerProcess program(home, options);
    // Every read while the log outgrows the limit finds it whole.
    LogReader reader(log);
    ASSERT_TRUE(waitUntil(
        [&] {
            reader.read();
            return ping.calls().size() >= 8;
        },
        20000));
    EXPECT_EQ(reader.bad, 0) << reader.firstBad.toStdString();
    EXPECT_GT(reader.reads, 100);
    const QByteArray stuck = readFile(log);
    EXPECT_LT(stuck.size(), 700);
    EXPECT_LT(entries(stuck), 7);

    ASSERT_TRUE(FileSizeLimit::setFor(pid_t(program.pid()), RLIM_INFINITY));
    const qsizetype scansBefore = ping.calls().size();
    ASSERT_TRUE(waitUntil([&] { return entries(readFile(log)) > scansBefore; }, 10000));
    EXPECT_TRUE(isWholeLog(readFile(log)));

    ASSERT_TRUE(FileSizeLimit::setFor(pid_t(program.pid()), 700));
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() > scansBefore + 3; }, 10000));
    expectAQuitKeepsTheFiles(program, files);
}

// A disk that really fills: the program's preferences folder on a 64 KB tmpfs.
TEST(FullDisk, OnAFullTmpfsTheLogIsNeverEmptyOrCutAndTheSettingsSurviveTheQuit) {
    TestHome home;
    SmallDisk disk(home.preferences(), 64);
    if (!disk.isMounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    StandInPing ping(home);
    const ScannerFiles files(home, "down.tmpfs.test");
    const QString& log = files.log;

    ScannerProcess program(home);
    ASSERT_TRUE(waitUntil([&] { return entries(readFile(log)) >= 2; }, 10000));
    disk.fill("filler");
    const qsizetype scansWhenFull = ping.calls().size();
    LogReader reader(log);
    ASSERT_TRUE(waitUntil(
        [&] {
            reader.read();
            return ping.calls().size() >= scansWhenFull + 6;
        },
        20000));
    EXPECT_EQ(reader.bad, 0) << reader.firstBad.toStdString();
    EXPECT_LE(entries(reader.last), scansWhenFull + 1);

    disk.empty("filler");
    const qsizetype scansBefore = ping.calls().size();
    ASSERT_TRUE(waitUntil([&] { return entries(readFile(log)) > scansBefore; }, 10000));
    EXPECT_TRUE(isWholeLog(readFile(log)));

    disk.fill("filler");
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() > scansBefore + 3; }, 10000));
    expectAQuitKeepsTheFiles(program, files);
}
