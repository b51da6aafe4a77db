// The program's windows on a desktop with a window manager (openbox or xfwm4 on a private X
// server): which window takes the keys after a click, and where the Sending sheet goes when its
// window moves.
// The user's clicks, keys and drags go through the X server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scanner/Libraries.h"
#include "support/DesktopUser.h"
#include "support/PrivateDesktop.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/SmtpTestServer.h"
#include "support/StandInPing.h"
#include "support/StatusNotifierHostStandIn.h"
#include "support/TestHome.h"
#include "support/WindowManager.h"

namespace {
const QString E = QStringLiteral("\u2026");
const QString kPreferences = QStringLiteral("Preferences");
const QString kLog = QStringLiteral("TARQ Scanner Log");
// The Sending sheet's title, which it never shows.
const QString kSheet = QStringLiteral("Untitled");

// Places in the windows' content, from their layouts.
const QPoint kIntervalField(187, 86);
const QPoint kSendTest(320, 194);
const QPoint kLogText(150, 120);
// The "Clear Log" link, from the Log window's bottom left corner.
constexpr int kClearLogLeft = 30;
constexpr int kClearLogAbove = 11;
// PrivateDesktop's screen.
constexpr int kScreenWidth = 1024;

// The settings the first Preferences window gives back when it closes untouched.
const QByteArray kFirstRunBytes = QByteArray::fromHex(
    "0141224f8000000000074d696e75746573010000000b5553204361727269657273"
    "00");

class OnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WindowManager::isAvailable(windowManagerName) || !DesktopUser::isAvailable())
            GTEST_SKIP() << "needs " << windowManagerName.toStdString()
                         << ", xdotool and x11-utils (scripts/setup test)";
        ASSERT_TRUE(desktop.isRunning()) << "needs Xvfb and dbus-daemon";
        windowManager.emplace(desktop.display(), windowManagerName);
        ASSERT_TRUE(windowManager->isRunning())
            << windowManagerName.toStdString() << " did not take the display";
        tray.emplace(desktop.busAddress(), home.home() + "/watcher.jsonl");
        ASSERT_TRUE(tray->isRunning());
    }

    void start() {
        ScannerProcess::Options options;
        options.desktop = desktop.environment();
        program.emplace(home, options);
    }

    // The program's shown window with this title, waiting for it to come.
    quint64 window(const QString& title) {
        quint64 id = 0;
        waitUntil([&] { return (id = user.findWindow(program->pid(), title)) != 0; }, 10000);
        return id;
    }

    // Chooses `label` in the program's tray menu, once its item is there, and waits for the
    // window titled `title` it shows; 0 when either never comes.
    quint64 chooseFromTray(const QString& label, const QString& title) {
        const QString record = home.home() + "/watcher.jsonl";
        if (!waitUntil([&] { return !registeredItems(record).isEmpty(); }, 10000)) return 0;
        StatusNotifierItemReader item(desktop.bus(), registeredItems(record).first());
        return item.click(label) ? window(title) : 0;
    }

    // Drags the window by its title bar, above its content; answers once it has moved.
    bool moveBy(quint64 window, QPoint by) {
        const QRect before = user.geometry(window);
        const QPoint titleBar(before.left() + 40, before.top() - 8);
        user.drag(titleBar, titleBar + by);
        return waitUntil([&] { return user.geometry(window) != before; }, 3000);
    }

    // Moves the two windows apart, the Log window (which floats above) on the right, so a click
    // in either lands where it is aimed.
    bool sideBySide(quint64 preferences, quint64 log) {
        return moveBy(log, QPoint(kScreenWidth - user.geometry(log).right() - 2, 0)) &&
               moveBy(preferences, QPoint(1 - user.geometry(preferences).left(), 0)) &&
               !user.geometry(log).intersects(user.geometry(preferences));
    }

    bool becomesActive(quint64 window) {
        return waitUntil([&] { return user.activeWindow() == window; }, 3000);
    }

    // Becomes the active window and stays so: no activation the program asked for comes later.
    bool becomesAndStaysActive(quint64 window) {
        if (!becomesActive(window)) return false;
        waitUntil([] { return false; }, 300);
        return user.activeWindow() == window;
    }

    QString windowManagerName = QStringLiteral("openbox");
    PrivateDesktop desktop;
    TestHome home;
    StandInPing ping{home};
    DesktopUser user{desktop.display()};
    std::optional<WindowManager> windowManager;
    std::optional<StatusNotifierHostStandIn> tray;
    std::optional<ScannerProcess> program;
};
// Under each window manager the tests know: what a raise does to the focus differs.
class ActiveWindow : public OnADesktop, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        windowManagerName = QString::fromStdString(GetParam());
        OnADesktop::SetUp();
    }

    // The first run opens Preferences by itself; the log comes from the tray and takes the keys.
    // Then the two are set side by side.
    void openBothWindows() {
        start();
        preferences = window(kPreferences);
        ASSERT_NE(preferences, 0u);
        ASSERT_TRUE(becomesActive(preferences));
        log = chooseFromTray("Show Log" + E, kLog);
        ASSERT_NE(log, 0u);
        EXPECT_TRUE(becomesAndStaysActive(log));
        ASSERT_TRUE(sideBySide(preferences, log));
    }

    quint64 preferences = 0;
    quint64 log = 0;
};
using SendingSheet = OnADesktop;
}  // namespace

TEST_P(ActiveWindow, AClickInTheLogTextLeavesTheKeysWithTheLogWindow) {
    ASSERT_NO_FATAL_FAILURE(openBothWindows());

    // Back and forth a few times: the user is in the interval field, then clicks in the log.
    for (int round = 1; round <= 4; ++round) {
        user.click(preferences, kIntervalField);
        ASSERT_TRUE(becomesActive(preferences)) << round;
        user.click(log, kLogText);
        EXPECT_TRUE(becomesAndStaysActive(log)) << round;
    }
    user.type("5");

    // The same at the "Clear Log" question: the keys go to it, it goes with Escape, and the
    // keys come back to the Log window.
    user.click(preferences, kIntervalField);
    ASSERT_TRUE(becomesActive(preferences));
    user.click(log, QPoint(kClearLogLeft, user.geometry(log).height() - kClearLogAbove));
    quint64 question = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            question = user.activeWindow();
            return question != 0 && question != log && question != preferences;
        },
        3000));
    user.type("5");
    user.key("Escape");
    EXPECT_TRUE(becomesActive(log));
    user.type("5");

    // The Preferences window hands its settings over when the program quits: untouched.
    ASSERT_TRUE(program->terminate());
    EXPECT_EQ(readFile(home.preferencesFile(Libraries::kSettingsFileName)).toHex(),
              kFirstRunBytes.toHex());
}

// Chosen from the tray menu while the user is in the other window, a window takes the keys.
TEST_P(ActiveWindow, AWindowChosenFromTheTrayTakesTheKeys) {
    ASSERT_NO_FATAL_FAILURE(openBothWindows());

    for (int round = 1; round <= 2; ++round) {
        user.click(log, kLogText);
        ASSERT_TRUE(becomesActive(log)) << round;
        EXPECT_EQ(chooseFromTray("Preferences" + E, kPreferences), preferences) << round;
        EXPECT_TRUE(becomesAndStaysActive(preferences)) << round;
        user.click(preferences, kIntervalField);
        ASSERT_TRUE(becomesActive(preferences)) << round;
        EXPECT_EQ(chooseFromTray("Show Log" + E, kLog), log) << round;
        EXPECT_TRUE(becomesAndStaysActive(log)) << round;
    }
    // The keys are with the log, which takes none: the settings stay as they were.
    user.type("5");
    ASSERT_TRUE(program->terminate());
    EXPECT_EQ(readFile(home.preferencesFile(Libraries::kSettingsFileName)).toHex(),
              kFirstRunBytes.toHex());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ActiveWindow, ::testing::Values("openbox", "xfwm4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

TEST_F(SendingSheet, StaysAtTheTopCentreOfItsWindowWhenTheWindowIsMoved) {
    SmtpTestServer::Options slow;
    slow.holdReplyMs = 20000;
    SmtpTestServer server(slow);
    ASSERT_TRUE(server.isRunning());
    writeAccountFile(home, TestAccount::withoutLogin(server.port()));
    StoredSettings settings;
    settings.sendSMS = true;
    settings.carrier = "Verizon";
    settings.smsEmail = "5551234567@vtext.com";
    writeFile(home.preferencesFile(Libraries::kSettingsFileName), settings.bytes());

    start();
    const quint64 preferences = chooseFromTray("Preferences" + E, kPreferences);
    ASSERT_NE(preferences, 0u);
    ASSERT_TRUE(becomesActive(preferences));
    user.click(preferences, kSendTest);
    const quint64 sheet = window(kSheet);
    ASSERT_NE(sheet, 0u);

    auto atTopCentre = [&] {
        const QRect parent = user.geometry(preferences);
        const QRect shown = user.geometry(sheet);
        return shown.size() == QSize(312, 76) && shown.top() == parent.top() &&
               shown.left() == parent.left() + (parent.width() - shown.width()) / 2;
    };
    EXPECT_TRUE(waitUntil(atTopCentre, 3000));

    // Dragged by its title bar, above the content, twice while the server holds its answer.
    for (const QPoint by : {QPoint(150, 120), QPoint(-90, 60)}) {
        ASSERT_TRUE(moveBy(preferences, by));
        EXPECT_TRUE(waitUntil(atTopCentre, 3000))
            << "sheet at " << user.geometry(sheet).x() << "," << user.geometry(sheet).y()
            << ", window at " << user.geometry(preferences).x() << ","
            << user.geometry(preferences).y() << " " << user.geometry(preferences).width();
    }
    // All the while the message was still going out.
    EXPECT_NE(user.findWindow(program->pid(), kSheet), 0u);
}
