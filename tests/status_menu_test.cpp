/*
 * Checks the status item that buildStatusItem builds in its Idle, Scanning and Alert forms:
 * titles, which items are enabled, the image name and the tooltip. It checks that the tray's QMenu
 * keeps the same actions and stays open while it is rebuilt, and that it grows without leaving the
 * screen. A choice is routed by title to the handler of the current item, and Quit saves the
 * settings and clears myMenuIcon. The helpers list separators as "-".
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QScreen>

#include "platform/StatusItem.h"
#include "platform/TrayIcon.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {
// The single ellipsis character that ends the titles of items that open something.
const QString E = QStringLiteral("\u2026");
}

TEST(StatusMenu, IdleFormBeforeAnyScan) {
    TestHome home;
    buildStatusItem(StatusForm::Idle, 0, std::nullopt);
    EXPECT_EQ(statusMenuTitles(), QStringList({"Last Scan: Never", "-", "Scan Now", "Show Log" + E,
                                               "-", "Preferences" + E, "-", "Quit"}));
    EXPECT_EQ(enabledStatusMenuTitles(),
              QStringList({"Scan Now", "Show Log" + E, "Preferences" + E, "Quit"}));
    EXPECT_EQ(statusImageName(), "menuImage");
    EXPECT_EQ(myMenuIcon->toolTip(), "Tarnquill Scanner");
    EXPECT_TRUE(myMenuIcon->title().isEmpty());
    // The fourth title must end in the same three UTF-8 bytes that E encodes to, not in ASCII
    // dots.
    EXPECT_EQ(statusMenuTitles()[3].toUtf8().right(3), QByteArray("\xE2\x80\xA6"));
}

// A count of 1 takes a wording without a number. Every other count, including 0, is shown in full
// with no digit grouping.
TEST(StatusMenu, ScanningFormCountsTheDomains) {
    TestHome home;
    struct Case {
        int count;
        QString title;
    } cases[] = {{0, "Scanning 0 Domains Now" + E},
                 {1, "Scanning Now" + E},
                 {12, "Scanning 12 Domains Now" + E},
                 {1234, "Scanning 1234 Domains Now" + E}};
    for (const Case& c : cases) {
        buildStatusItem(StatusForm::Scanning, c.count, std::nullopt);
        EXPECT_EQ(statusMenuTitles(),
                  QStringList({c.title, "-", "Currently Scanning", "Show Log" + E, "-",
                               "Preferences" + E, "-", "Quit"}));
        EXPECT_EQ(enabledStatusMenuTitles(),
                  QStringList({"Show Log" + E, "Preferences" + E, "Quit"}));
        EXPECT_EQ(statusImageName(), "menuImageScanning");
    }
    // One item on the tray at a time, however often it was rebuilt.
    EXPECT_EQ(platform::StatusBar::SystemStatusBar().items().size(), 1u);
}

// Only the Seconds unit shows the long time. The check on "09" makes sure the long form really
// contains the seconds, so the two forms differ.
TEST(StatusMenu, LastScanTimeUsesSecondsOnlyForTheSecondsUnit) {
    TestHome home;
    const platform::Date end(QDateTime(QDate(2026, 3, 4), QTime(17, 5, 9)));
    struct Case {
        QString unit;
        QString time;
    } cases[] = {{"Seconds", end.LongTime()},
                 {"Minutes", end.ShortTime()},
                 {"Hours", end.ShortTime()},
                 {"", end.ShortTime()}};
    ASSERT_TRUE(end.LongTime().contains("09"));
    for (const Case& c : cases) {
        scanIntervalModifier = c.unit;
        buildStatusItem(StatusForm::Idle, 0, end);
        EXPECT_EQ(statusMenuTitles().first(), "Last Scan: " + c.time) << c.unit.toStdString();
    }
    // Uses the empty unit left by the loop. The Alert form switches to the blinking image and
    // offers Scan Now again.
    buildStatusItem(StatusForm::Alert, 3, end);
    EXPECT_EQ(statusImageName(), "menuImageBlink");
    EXPECT_EQ(statusMenuTitles()[2], "Scan Now");
}

TEST(StatusMenu, HandlerDispatchesByTitle) {
    TestHome home;
    // The harness needs a settings file to open.
    writeFile(home.preferencesFile(kSettingsFileName), StoredSettings().bytes());
    ScannerHarness scanner;
    scanner.open();

    // Unknown and disabled items do nothing.
    myMenuIcon->menu()->Append("Something Else")->choose();
    // The first item is the disabled last-scan title, so choosing it changes nothing.
    myMenuIcon->menu()->items().front()->choose();
    EXPECT_EQ(statusMenuTitles().first(), "Last Scan: Never");

    // "Scan Now" scans at once: with no domains, the idle form comes back with a time.
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_TRUE(statusMenuTitles().first().startsWith("Last Scan: "));
    EXPECT_NE(statusMenuTitles().first(), "Last Scan: Never");

    // "Quit" runs the quit sequence (no confirmation here) and saves the settings.
    QFile::remove(home.preferencesFile(kSettingsFileName));
    myMenuIcon->menu()->ItemWithTitle("Quit")->choose();
    EXPECT_TRUE(QFile::exists(home.preferencesFile(kSettingsFileName)));
    EXPECT_EQ(myMenuIcon, nullptr);
}

TEST(StatusMenu, TheTrayShowsOneMenuUpdatedInPlaceThatStaysOpen) {
    TestHome home;
    buildStatusItem(StatusForm::Idle, 0, std::nullopt);
    platform::TrayIcon& tray = platform::StatusBar::SystemStatusBar().tray();
    QMenu* menu = tray.menu();
    // Captured before the rebuilds. The later equality compares action pointers, so it fails if a
    // rebuild replaces the actions instead of updating them.
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 8);
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));

    buildStatusItem(StatusForm::Scanning, 2, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions(), actions);
    EXPECT_EQ(actions[0]->text(), "Scanning 2 Domains Now" + E);
    EXPECT_EQ(actions[2]->text(), "Currently Scanning");
    EXPECT_FALSE(actions[2]->isEnabled());

    const platform::Date end(QDateTime(QDate(2026, 3, 4), QTime(17, 5, 9)));
    buildStatusItem(StatusForm::Alert, 0, end);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions(), actions);
    QStringList shown;
    for (QAction* action : actions)
        shown.append(action->isSeparator() ? "-"
                                           : action->text() + (action->isEnabled() ? "" : "*"));
    EXPECT_EQ(shown, QStringList({"Last Scan: " + end.ShortTime() + "*", "-", "Scan Now",
                                  "Show Log" + E, "-", "Preferences" + E, "-", "Quit"}));
    // The offscreen platform has no tray: no native icon is ever made, and nothing is printed.
    EXPECT_EQ(tray.nativeIcon(), nullptr);
}

TEST(StatusMenu, AnOpenMenuThatGrowsAtTheScreensEdgeStaysWholeInView) {
    TestHome home;
    buildStatusItem(StatusForm::Scanning, 1, std::nullopt);
    QMenu* menu = platform::StatusBar::SystemStatusBar().tray().menu();
    const QRect screen = menu->screen()->availableGeometry();
    // Opened against the right edge, as a tray at the top right opens it.
    menu->popup(QPoint(screen.right() - menu->sizeHint().width() + 1, screen.top()));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    ASSERT_EQ(menu->geometry().right(), screen.right());
    const int narrow = menu->width();

    // The long count widens the title, so the open menu must shift left to stay inside the screen.
    buildStatusItem(StatusForm::Scanning, 123456789, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_GT(menu->width(), narrow);
    EXPECT_TRUE(screen.contains(menu->geometry())) << menu->geometry().x() << " " << menu->width();
}

TEST(StatusMenu, AChoiceInTheTrayMenuReachesTheItemThatIsCurrent) {
    TestHome home;
    writeFile(home.preferencesFile(kSettingsFileName), StoredSettings().bytes());
    ScannerHarness scanner;
    scanner.open();
    QMenu* menu = platform::StatusBar::SystemStatusBar().tray().menu();
    // Taken before the scan, this action must reach the handler of whatever item holds that slot
    // when it is triggered.
    QAction* third = menu->actions()[2];

    // Opened before the scans, chosen after two item changes: the current item's handler runs.
    third->trigger();
    ASSERT_TRUE(waitUntil([&] { return !scanner.scanning(); }));
    EXPECT_TRUE(statusMenuTitles().first().startsWith("Last Scan: "));
    EXPECT_NE(statusMenuTitles().first(), "Last Scan: Never");
    EXPECT_EQ(third->text(), "Scan Now");

    // Index 7 is Quit in every form.
    menu->actions()[7]->trigger();
    EXPECT_EQ(myMenuIcon, nullptr);
    EXPECT_TRUE(QFile::exists(home.preferencesFile(kSettingsFileName)));
}

TEST(StatusMenu, EachStatusImageIsLoadedOnce) {
    for (const QString name : {"menuImage", "menuImageScanning", "menuImageBlink"}) {
        const auto first = platform::Image::LoadByName(name);
        const auto again = platform::Image::LoadByName(name);
        ASSERT_TRUE(first && again) << name.toStdString();
        // Equal cache keys mean both calls return the same icon data, so the second call did not
        // load the image again.
        EXPECT_EQ(first->icon().cacheKey(), again->icon().cacheKey());
    }
}
