// The scanner as a whole program: started, signalled and restarted like a user's session does.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSysInfo>
#include <filesystem>

#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/SmtpTestServer.h"
#include "support/StandInPing.h"
#include "support/TestHome.h"

namespace {
// The first run's defaults, as the Preferences window the first run opens gives them back when
// it closes at quit: its carrier pop-up shows "US Carriers", which is stored as the carrier.
const QByteArray kFirstRunBytes = QByteArray::fromHex(
    "0141224f8000000000074d696e75746573010000000b5553204361727269657273"
    "00");

bool lockTaken(const TestHome& home) {
    return QFile::exists(home.preferencesFile("tarq-scanner.lock"));
}
}  // namespace

// A fresh home has no settings file, so this is a first run; after termination the stored settings
// must equal kFirstRunBytes exactly, and they are compared in hex so that a mismatch prints
// readably.
TEST(Program, FirstRunThenTerminationLeavesTheDefaultSettings) {
    TestHome home;
    ScannerProcess program(home);
    // The lock file appearing is the sign that the started program has got far enough to be
    // signalled. The tests here wait for it before they terminate the program or start a second
    // copy.
    ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
    ASSERT_TRUE(program.terminate());
    // Status 0 after terminate shows that the signal leads to an orderly quit and not to a crash.
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readFile(home.preferencesFile(Libraries::kSettingsFileName)).toHex(),
              kFirstRunBytes.toHex());
}

// Each case writes an autostart entry that differs only in its last key line. It then checks that
// a first run, which does store the default settings, leaves every byte of that entry alone.
TEST(Program, AFirstRunLeavesTheUsersAutostartEntryByteForByte) {
    // Switched off by the desktop, or on and edited by the user: either stays as it is.
    for (const char* keys :
         {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n", "X-GNOME-Autostart-Delay=10\n"}) {
        SCOPED_TRACE(keys);
        // A new home for each case, so that each run is a first run with no settings file yet.
        TestHome home;
        const QString file = home.preferences() + "/autostart/tarq-scanner.desktop";
        const QByteArray entry =
            "[Desktop Entry]\nType=Application\nName=TARQ Scanner\nExec=tarq-scanner --mine\n" +
            QByteArray(keys);
        writeFile(file, entry);
        ScannerProcess program(home);
        ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
        ASSERT_TRUE(program.terminate());
        // The Preferences window of the first run opened and closed: it stored these.
        EXPECT_EQ(readFile(home.preferencesFile(Libraries::kSettingsFileName)), kFirstRunBytes);
        // Compared as std::string so that gtest prints the differing text on failure.
        EXPECT_EQ(readFile(file).toStdString(), entry.toStdString());
    }
}

// The marker file is enough even when empty: the settings bytes appear in the synced folder and no
// settings file is written under the preferences folder.
TEST(Program, WithTheMarkerFileTheSettingsGoToTheSyncedFolder) {
    TestHome home;
    writeFile(home.preferencesFile(Libraries::kMarkerFileName), {});
    ScannerProcess program(home);
    ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(readFile(home.synced() + "/" + Libraries::kSettingsFileName), kFirstRunBytes);
    EXPECT_FALSE(QFile::exists(home.preferencesFile(Libraries::kSettingsFileName)));
}

// While the first copy holds the lock, a second start must exit with status 0 and name the running
// scanner on stderr, and the first copy keeps running.
TEST(Program, ASecondStartSaysTheScannerRunsAndLeaves) {
    TestHome home;
    ScannerProcess first(home);
    ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
    ScannerProcess second(home);
    ASSERT_TRUE(second.waitForFinished());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.standardError().contains("already running"));
    EXPECT_TRUE(first.isRunning());
}

// A lock file that names no live holder must be taken over. The new program shows this by writing
// its own pid as the first line.
TEST(Program, ALockFileWithoutARunningHolderIsTakenOver) {
    // A process that is started and waited for yields a pid that has already ended, so it can make
    // a lock that names no running holder.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForFinished());
    const QByteArray endedPid = QByteArray::number(ended.processId());
    const struct Case {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"empty, as a power loss can leave it", ""},
        {"garbage", QByteArray("\xff\xfe not a lock\0\n\n", 17)},
        {"left by a process that ended",
         endedPid + "\ntarq-scanner\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        const QString lock = home.preferencesFile("tarq-scanner.lock");
        writeFile(lock, c.contents);
        ScannerProcess program(home);
        const QByteArray pid = QByteArray::number(program.pid());
        // On failure the program's stderr is printed, since it may explain why the lock was not
        // taken.
        EXPECT_TRUE(waitUntil([&] { return readFile(lock).startsWith(pid + "\n"); }, 10000))
            << program.standardError().constData();
        ASSERT_TRUE(program.terminate());
        EXPECT_EQ(program.exitCode(), 0);
    }
}

TEST(Program, APreferencesFolderThatCannotBeWrittenIsAClearErrorWithStatusOne) {
    TestHome home;
    // Under a plain file no folder can be made, whoever runs the test.
    writeFile(home.home() + "/plain-file", "");
    ScannerProcess::Options options;
    // The preferences folder is pointed below a plain file, so the lock file cannot be created.
    // The program must exit with 1, name the full lock path, and not report the failure as a
    // running copy.
    options.preferences = home.home() + "/plain-file/config";
    ScannerProcess program(home, options);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray error = program.standardError();
    EXPECT_TRUE(error.contains("cannot create the lock file")) << error.constData();
    EXPECT_TRUE(error.contains("plain-file/config/tarq-scanner.lock")) << error.constData();
    EXPECT_FALSE(error.contains("already running"));
}

// With no display the program must fail, and its stderr must be exactly one line that mentions
// xvfb-run.
TEST(Program, WithoutADisplayItSaysSoInOneLine) {
    TestHome home;
    ScannerProcess::Options options;
    options.display = false;
    ScannerProcess program(home, options);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_NE(program.exitCode(), 0);
    const QByteArray error = program.standardError();
    EXPECT_TRUE(error.contains("xvfb-run")) << error.constData();
    EXPECT_EQ(error.count('\n'), 1);
}

// The settings ask for 300 seconds between scans. The database holds five records: two plain ones,
// one inactive record, one with only two fields, and a repeat of the first.
TEST(Program, ScansTheActiveDomainsOfTheDatabaseOnEveryIntervalAndLogsTheOfflineOnes) {
    TestHome home;
    StandInPing ping(home);
    StoredSettings settings;
    settings.scanInterval = 300;
    settings.scanIntervalModifier = "Seconds";
    writeFile(home.preferencesFile(Libraries::kSettingsFileName), settings.bytes());
    const QString database = home.preferencesFile(Libraries::kDatabaseFileName);
    writeDomainDatabase(database, {domainRecord("up.one.test"), domainRecord("down.two.test"),
                                   domainRecord("asleep.test", "Inactive"),
                                   DomainRecord{"short.record.test", "only two fields"},
                                   domainRecord("up.one.test")});
    // The order ping must see: the inactive record is left out, the short record is kept, and the
    // repeated domain is pinged again.
    const QStringList active = {"up.one.test", "down.two.test", "short.record.test", "up.one.test"};

    ScannerProcess program(home);
    // Eight pings for the four active entries mean two full passes, and the first eight domains
    // must be the active list twice in order.
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= 2 * active.size(); }, 15000));
    EXPECT_EQ(ping.domains().mid(0, 2 * active.size()), active + active);
    for (const QStringList& call : ping.calls())
        EXPECT_EQ(call.mid(0, 2), QStringList({"-c1", "--"}));

    // New content under the same modification time is not read; a new time is.
    const auto stamp = std::filesystem::last_write_time(database.toStdString());
    writeDomainDatabase(database, {domainRecord("down.new.test")});
    // Putting back the old time after rewriting hides the new content from the scanner.
    std::filesystem::last_write_time(database.toStdString(), stamp);
    const qsizetype before = ping.calls().size();
    // Another full pass without down.new.test shows that the unchanged time kept the old list.
    ASSERT_TRUE(
        waitUntil([&] { return ping.calls().size() >= before + 2 * active.size(); }, 15000));
    EXPECT_FALSE(ping.domains().contains("down.new.test"));
    // Moving the time 5 seconds later makes the next scan read the new content.
    std::filesystem::last_write_time(database.toStdString(), stamp + std::chrono::seconds(5));
    ASSERT_TRUE(waitUntil([&] { return ping.domains().contains("down.new.test"); }, 15000));

    ASSERT_TRUE(program.terminate());
    const QByteArray log = readFile(home.preferencesFile(Libraries::kLogFileName));
    // A log file starts with three CRs and the OFFLINE header. Only offline domains get an entry,
    // and the file ends with a newline.
    EXPECT_TRUE(log.startsWith("\r\r\r====OFFLINE====\r")) << log.left(40).constData();
    EXPECT_TRUE(log.contains(" - down.two.test appears to be offline:\n\n"));
    EXPECT_TRUE(log.contains(" - short.record.test appears to be offline:\n\n"));
    EXPECT_FALSE(log.contains("up.one.test appears"));
    EXPECT_TRUE(log.endsWith("\n"));
}

TEST(Program, AnAccountFileWithCommentsAfterItsValuesScansTheDatabaseAndMailsTheAlert) {
    TestHome home;
    StandInPing ping(home);
    SmtpTestServer::Options options;
    options.user = "alerts";
    // This password holds both ; and #, so the login only succeeds if that line is read without
    // stripping a trailing comment.
    options.password = "pass ;word #1";  // taken whole
    SmtpTestServer server(options);
    ASSERT_TRUE(server.isRunning());
    QByteArray account =
        "[mail]\n"
        "host=127.0.0.1 ; the test server\n"
        "port=PORT\t# its port\n"
        "username=alerts ; the login\n"
        "password=pass ;word #1\n"
        "from=noreply@tarq.test # the sender\n"
        "tls=off ; loopback\n"
        "[database]\n"
        "key=ZX81ZX81ZX81ZX81 ; not the built-in one\n";
    // PORT stands in the text only until the test server's real port replaces it.
    writeAccountFile(home, account.replace("PORT", QByteArray::number(server.port())));
    StoredSettings settings;
    settings.scanInterval = 300;
    settings.scanIntervalModifier = "Seconds";
    settings.sendEmail = true;
    settings.email = "owner@example.test";
    writeFile(home.preferencesFile(Libraries::kSettingsFileName), settings.bytes());
    DomainDatabaseLayout otherKey;
    // The database is encrypted under the account file's key, so its domains are only read if the
    // comment after key= is stripped.
    otherKey.key = "ZX81ZX81ZX81ZX81";
    writeDomainDatabase(home.preferencesFile(Libraries::kDatabaseFileName),
                        {domainRecord("up.one.test"), domainRecord("down.two.test")}, otherKey);

    ScannerProcess program(home);
    // One mail is expected, since down.two.test is the only offline domain.
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 15000))
        << program.standardError().constData();
    EXPECT_EQ(ping.domains().mid(0, 2), QStringList({"up.one.test", "down.two.test"}));
    ASSERT_EQ(server.logins().size(), 1);
    EXPECT_EQ(server.logins()[0].login, "alerts");
    EXPECT_TRUE(server.logins()[0].accepted);
    const SmtpTestServer::Message mail = server.messages().first();
    // The mail goes to the address from the settings, and its body names the offline domain but
    // not the online one.
    EXPECT_EQ(mail.recipients, QStringList({"owner@example.test"}));
    EXPECT_TRUE(mail.body().contains("down.two.test"));
    EXPECT_FALSE(mail.body().contains("up.one.test"));
    ASSERT_TRUE(program.terminate());
    // Nothing in the account file went unread, and no database key seemed wrong.
    EXPECT_FALSE(program.standardError().contains("tarq-scanner:"))
        << program.standardError().constData();
}
