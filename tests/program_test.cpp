// The scanner as a whole program: started, signalled and restarted like a user's session does.
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>

#include <QFileInfo>
#include <filesystem>

#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/ScannerHarness.h"
#include "support/StandInPing.h"
#include "support/TestHome.h"

namespace {
// The first run's defaults, as the Preferences window the first run opens gives them back when
// it closes at quit: its carrier pop-up shows "US Carriers", which is stored as the carrier.
const QByteArray kFirstRunBytes = QByteArray::fromHex(
    "0141224f8000000000074d696e75746573010000000b5553204361727269657273"
    "00");

class Program {
public:
    explicit Program(const TestHome& home, bool display = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.home());
        env.insert("XDG_CONFIG_HOME", home.preferences());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        if (display)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        else
            env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(TARQ_PROGRAM, {});
        process.waitForStarted();
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Sends SIGTERM and waits for the end.
    bool terminate() {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        return process.waitForFinished(10000);
    }
    QProcess process;
};

bool lockTaken(const TestHome& home) {
    return QFile::exists(home.preferencesFile("tarq-scanner.lock"));
}
}  // namespace

TEST(Program, FirstRunThenTerminationLeavesTheDefaultSettings) {
    TestHome home;
    Program program(home);
    ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_EQ(readFile(home.preferencesFile(Libraries::kSettingsFileName)).toHex(),
              kFirstRunBytes.toHex());
}

TEST(Program, WithTheMarkerFileTheSettingsGoToTheSyncedFolder) {
    TestHome home;
    writeFile(home.preferencesFile(Libraries::kMarkerFileName), {});
    Program program(home);
    ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(readFile(home.synced() + "/" + Libraries::kSettingsFileName), kFirstRunBytes);
    EXPECT_FALSE(QFile::exists(home.preferencesFile(Libraries::kSettingsFileName)));
}

TEST(Program, ASecondStartSaysTheScannerRunsAndLeaves) {
    TestHome home;
    Program first(home);
    ASSERT_TRUE(waitUntil([&] { return lockTaken(home); }, 10000));
    Program second(home);
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.process.readAllStandardError().contains("already running"));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(Program, WithoutADisplayItSaysSoInOneLine) {
    TestHome home;
    Program program(home, false);
    ASSERT_TRUE(program.process.waitForFinished(10000));
    EXPECT_NE(program.process.exitCode(), 0);
    const QByteArray error = program.process.readAllStandardError();
    EXPECT_TRUE(error.contains("xvfb-run")) << error.constData();
    EXPECT_EQ(error.count('\n'), 1);
}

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
    const QStringList active = {"up.one.test", "down.two.test", "short.record.test", "up.one.test"};

    Program program(home);
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= 2 * active.size(); }, 15000));
    EXPECT_EQ(ping.domains().mid(0, 2 * active.size()), active + active);
    for (const QStringList& call : ping.calls())
        EXPECT_EQ(call.mid(0, 2), QStringList({"-c1", "--"}));

    // New content under the same modification time is not read; a new time is.
    const auto stamp = std::filesystem::last_write_time(database.toStdString());
    writeDomainDatabase(database, {domainRecord("down.new.test")});
    std::filesystem::last_write_time(database.toStdString(), stamp);
    const qsizetype before = ping.calls().size();
    ASSERT_TRUE(
        waitUntil([&] { return ping.calls().size() >= before + 2 * active.size(); }, 15000));
    EXPECT_FALSE(ping.domains().contains("down.new.test"));
    std::filesystem::last_write_time(database.toStdString(), stamp + std::chrono::seconds(5));
    ASSERT_TRUE(waitUntil([&] { return ping.domains().contains("down.new.test"); }, 15000));

    ASSERT_TRUE(program.terminate());
    const QByteArray log = readFile(home.preferencesFile(Libraries::kLogFileName));
    EXPECT_TRUE(log.startsWith("\r\r\r====OFFLINE====\r")) << log.left(40).constData();
    EXPECT_TRUE(log.contains(" - down.two.test appears to be offline:\n\n"));
    EXPECT_TRUE(log.contains(" - short.record.test appears to be offline:\n\n"));
    EXPECT_FALSE(log.contains("up.one.test appears"));
    EXPECT_TRUE(log.endsWith("\n"));
}
