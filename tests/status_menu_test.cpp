#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {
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
    EXPECT_EQ(statusMenuTitles()[3].toUtf8().right(3), QByteArray("\xE2\x80\xA6"));
}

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
    buildStatusItem(StatusForm::Alert, 3, end);
    EXPECT_EQ(statusImageName(), "menuImageBlink");
    EXPECT_EQ(statusMenuTitles()[2], "Scan Now");
}

TEST(StatusMenu, HandlerDispatchesByTitle) {
    TestHome home;
    writeFile(home.preferencesFile(kSettingsFileName), StoredSettings().bytes());
    ScannerHarness scanner;
    scanner.open();

    // Unknown and disabled items do nothing.
    myMenuIcon->menu()->Append("Something Else")->choose();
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
