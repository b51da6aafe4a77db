// The program's icon on real trays: a StatusNotifierItem tray (a stand-in watcher and host on a
// private bus) and an XEmbed tray (a stand-in tray manager on a private X server), each on a
// desktop of the test's own.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/Pictures.h"
#include "support/PrivateDesktop.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/StandInPing.h"
#include "support/StatusNotifierHostStandIn.h"
#include "support/TestHome.h"
#include "support/XEmbedTrayStandIn.h"

namespace {
const QString E = QStringLiteral("\u2026");

QString resource(const QString& name) {
    return QStringLiteral(TARQ_TEST_SUPPORT_DIR "/../../resources/") + name + ".png";
}

// Settings that scan every `interval` ms, with the time shown in seconds.
void writeSettings(const TestHome& home, double interval) {
    StoredSettings settings;
    settings.scanInterval = interval;
    settings.scanIntervalModifier = "Seconds";
    writeFile(home.preferencesFile(Libraries::kSettingsFileName), settings.bytes());
}

void pause(int ms) {
    waitUntil([] { return false; }, ms);
}

// A desktop of the test's own and a home where the program scans one offline domain.
class TrayDesktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(desktop.isRunning()) << "needs Xvfb and dbus-daemon"; }
    void scanOneDomain(const QString& domain, double interval) {
        writeSettings(home, interval);
        writeDomainDatabase(home.preferencesFile(Libraries::kDatabaseFileName),
                            {domainRecord(domain)});
    }
    ScannerProcess::Options onDesktop() const {
        ScannerProcess::Options options;
        options.desktop = desktop.environment();
        return options;
    }

    PrivateDesktop desktop;
    TestHome home;
    StandInPing ping{home};
};
using StatusNotifierTray = TrayDesktop;

// How the XEmbed tray restarts under the program.
struct TrayRestart {
    const char* name;
    XEmbedTrayStandIn::Exit exit;
    // The program held still meanwhile, as one busy elsewhere: the new tray is there before the
    // program sees the old one go.
    bool programBusy;
};

void PrintTo(const TrayRestart& restart, std::ostream* os) {
    *os << restart.name;
}

class XEmbedTray : public TrayDesktop, public testing::WithParamInterface<TrayRestart> {};

// Stops a process and lets it go on at the end of the scope.
class HeldStill {
public:
    explicit HeldStill(qint64 pid) : pid_(pid_t(pid)) {
        ::kill(pid_, SIGSTOP);
        waitUntil([this] { return stopped(); });
    }
    ~HeldStill() { ::kill(pid_, SIGCONT); }
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;

private:
    bool stopped() const { return processStatus(pid_).value(0) == "T"; }

    pid_t pid_;
};

QStringList labels(const QList<StatusNotifierItemReader::Entry>& entries) {
    QStringList result;
    for (const auto& entry : entries)
        result.append(entry.separator ? "-" : entry.label + (entry.enabled ? "" : "*"));
    return result;
}
}  // namespace

TEST_F(StatusNotifierTray, OneItemForTheProgramsLifeChangesItsImageAndMenuInPlace) {
    scanOneDomain("down.tray.test", 3600000);
    const QString record = home.home() + "/watcher.jsonl";
    StatusNotifierHostStandIn tray(desktop.busAddress(), record);
    ASSERT_TRUE(tray.isRunning());

    ScannerProcess program(home, onDesktop());
    ASSERT_TRUE(waitUntil([&] { return !registeredItems(record).isEmpty(); }, 10000));
    StatusNotifierItemReader item(desktop.bus(), registeredItems(record).first());
    EXPECT_TRUE(looksAlike(item.icon(), QImage(resource("menuImage"))));
    EXPECT_EQ(item.toolTipTitle(), "Tarnquill Scanner");
    EXPECT_EQ(labels(item.menu()),
              QStringList({"Last Scan: Never*", "-", "Scan Now", "Show Log" + E, "-",
                           "Preferences" + E, "-", "Quit"}));
    const QByteArray errorsAfterStart = program.standardError();

    // Five scans through the menu, the domain offline: the same item throughout.
    for (int scan = 1; scan <= 5; ++scan) {
        ASSERT_TRUE(item.click("Scan Now")) << scan;
        ASSERT_TRUE(waitUntil([&] {
            return ping.calls().size() == scan && item.menu().value(2).label == "Scan Now";
        }));
    }
    EXPECT_EQ(registeredItems(record).size(), 1);
    EXPECT_TRUE(looksAlike(item.icon(), QImage(resource("menuImageBlink"))));
    const auto menu = item.menu();
    EXPECT_TRUE(menu.first().label.startsWith("Last Scan: ")) << menu.first().label.toStdString();
    EXPECT_EQ(labels(menu).mid(1),
              QStringList({"-", "Scan Now", "Show Log" + E, "-", "Preferences" + E, "-", "Quit"}));

    // Back online: the idle image again.
    ping.setOnline("down.tray.test", true);
    ASSERT_TRUE(item.click("Scan Now"));
    ASSERT_TRUE(
        waitUntil([&] { return bool(looksAlike(item.icon(), QImage(resource("menuImage")))); }));
    EXPECT_EQ(registeredItems(record).size(), 1);
    EXPECT_EQ(program.standardError(), errorsAfterStart);

    item.click("Quit");
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(StatusNotifierTray, ATrayThatComesLaterGetsTheItemWithinTwoSecondsAndAgainAfterARestart) {
    scanOneDomain("down.tray.test", 3600000);
    const QString record = home.home() + "/watcher.jsonl";
    ScannerProcess program(home, onDesktop());
    pause(2000);
    const QByteArray errorsAfterStart = program.standardError();

    {
        // A watcher whose host comes up after it: no tray until the host is there.
        StatusNotifierHostStandIn tray(desktop.busAddress(), record, false);
        ASSERT_TRUE(tray.isRunning());
        pause(1000);
        EXPECT_TRUE(registeredItems(record).isEmpty());
        tray.registerHost();
        EXPECT_TRUE(waitUntil([&] { return registeredItems(record).size() == 1; }, 2000));
    }
    // The panel restarts.
    StatusNotifierHostStandIn again(desktop.busAddress(), record);
    ASSERT_TRUE(again.isRunning());
    EXPECT_TRUE(waitUntil([&] { return registeredItems(record).size() == 2; }, 2000));
    EXPECT_TRUE(program.isRunning());
    EXPECT_EQ(program.standardError(), errorsAfterStart);
}

TEST_P(XEmbedTray, ALateTrayDocksOneIconWindowThatStaysThroughScansAndRestarts) {
    const TrayRestart& restart = GetParam();
    scanOneDomain("down.xembed.test", 300);
    ScannerProcess program(home, onDesktop());
    pause(1500);
    const QByteArray errorsAfterStart = program.standardError();

    uint32_t firstIcon = 0;
    std::optional<HeldStill> busy;
    {
        XEmbedTrayStandIn tray(desktop.display(), restart.exit);
        ASSERT_TRUE(tray.isRunning());
        ASSERT_TRUE(waitUntil([&] { return tray.dockRequests().size() == 1; }, 10000));
        const qsizetype scansBefore = ping.calls().size();
        ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= scansBefore + 5; }, 10000));
        EXPECT_EQ(tray.dockRequests().size(), 1);
        firstIcon = tray.dockRequests().first();
        EXPECT_TRUE(tray.holds(firstIcon));
        if (restart.programBusy) busy.emplace(program.pid());
    }
    // The panel restarts.
    XEmbedTrayStandIn again(desktop.display());
    ASSERT_TRUE(again.isRunning());
    busy.reset();
    ASSERT_TRUE(waitUntil([&] { return !again.dockRequests().isEmpty(); }, 10000));
    const qsizetype scansBefore = ping.calls().size();
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= scansBefore + 3; }, 10000));
    EXPECT_EQ(again.dockRequests().size(), 1);
    EXPECT_TRUE(again.holds(again.dockRequests().last()));
    // The old icon, which a killed tray hands back to the root, does not stay on the desktop.
    EXPECT_FALSE(again.windowExists(firstIcon));
    EXPECT_EQ(program.standardError(), errorsAfterStart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XEmbedTray,
    testing::Values(TrayRestart{"Killed", XEmbedTrayStandIn::Exit::Killed, false},
                    TrayRestart{"KilledWhileTheProgramIsBusy", XEmbedTrayStandIn::Exit::Killed,
                                true},
                    TrayRestart{"DestroyingIcons", XEmbedTrayStandIn::Exit::DestroyingIcons, false},
                    TrayRestart{"DestroyingIconsWhileTheProgramIsBusy",
                                XEmbedTrayStandIn::Exit::DestroyingIcons, true}),
    [](const testing::TestParamInfo<TrayRestart>& info) { return info.param.name; });

TEST(NoTray, TheProgramScansQuietlyWithoutATray) {
    TestHome home;
    StandInPing ping(home);
    writeSettings(home, 100);
    writeDomainDatabase(home.preferencesFile(Libraries::kDatabaseFileName),
                        {domainRecord("down.quiet.test"), domainRecord("up.quiet.test")});
    ScannerProcess program(home);
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= 6; }, 10000));
    const QByteArray afterThreeScans = program.standardError();
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= 40; }, 20000));
    EXPECT_EQ(program.standardError(), afterThreeScans);
    ASSERT_TRUE(program.terminate());
}
