#include <gtest/gtest.h>

#include <QFile>
#include <csignal>

#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/MyNotificationCenter.h"
#include "scanner/myPing.h"
#include "scanner/tmrPingTimeout.h"
#include "scanner/tmrScan.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"

using namespace Libraries;

TEST(App, GlobalsStartEmpty) {
    EXPECT_EQ(domainNotified, QStringList({QString()}));
    EXPECT_EQ(scanInterval, 0);
    EXPECT_FALSE(askOnQuit || playSounds || sendEmail || sendSMS || logEverything);
    EXPECT_EQ(theTimer, nullptr);
    EXPECT_EQ(myMenuIcon, nullptr);
    EXPECT_FALSE(lastRead.has_value());
    EXPECT_EQ(errors, 0);
}

TEST(App, OpenOnAFirstRunMakesEverythingAndScansNothing) {
    TestHome home;
    ScannerHarness scanner;
    scanner.open();
    EXPECT_EQ(statusMenuTitles().first(), "Last Scan: Never");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(theTimer, nullptr);
    EXPECT_EQ(theTimer->Period(), 600000);
    EXPECT_EQ(theTimer->Mode(), platform::Timer::ModeMultiple);
    ASSERT_NE(theTimeOutTimer, nullptr);
    EXPECT_EQ(theTimeOutTimer->Period(), 10000);
    EXPECT_EQ(theTimeOutTimer->Mode(), platform::Timer::ModeOff);
    ASSERT_NE(thePingShell, nullptr);
    EXPECT_FALSE(scanner.scanning());
    EXPECT_FALSE(thePingShell->IsRunning());
}

TEST(App, AStoredIntervalOfZeroScansEveryThirtySecondsAndIsSavedSo) {
    TestHome home;
    StoredSettings stored;
    stored.scanInterval = 0;
    writeFile(home.preferencesFile(kSettingsFileName), stored.bytes());
    ScannerHarness scanner;
    scanner.open();
    EXPECT_EQ(theTimer->Period(), 30000);
    scanner.app().Quit();
    EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)).mid(1, 8),
              QByteArray::fromHex("40dd4c0000000000"));  // 30000.0
}

TEST(App, QuitConfirmationFollowsThePressedButton) {
    struct Case {
        QString button;
        bool keepsRunning;
        bool askOnQuitAfter;
    } cases[] = {
        {"Cancel", true, true}, {"&Quit", false, true}, {"Quit and Don't Ask Again", false, false}};
    for (const Case& c : cases) {
        TestHome home;
        StoredSettings stored;
        stored.askOnQuit = true;
        writeFile(home.preferencesFile(kSettingsFileName), stored.bytes());
        App app;
        app.start();
        waitUntil([] { return thePingShell != nullptr; });
        QFile::remove(home.preferencesFile(kSettingsFileName));

        auto answer = answerNextDialog(c.button);
        app.Quit();
        ASSERT_TRUE(answer->shown);
        EXPECT_EQ(answer->message, "Are you sure you want to quit TARQ Scanner?");
        EXPECT_EQ(answer->explanation,
                  "If you quit the scanner, you will not be notified if any of your domains go "
                  "down.");
        EXPECT_EQ(answer->buttons.size(), 3);
        EXPECT_TRUE(answer->buttons.contains("&Quit"));
        EXPECT_TRUE(answer->buttons.contains("Quit and Don't Ask Again"));

        const QByteArray saved = readFile(home.preferencesFile(kSettingsFileName));
        if (c.keepsRunning) {
            EXPECT_TRUE(saved.isEmpty()) << "cancel must not close";
            EXPECT_NE(myMenuIcon, nullptr);
            EXPECT_EQ(theTimer->Mode(), platform::Timer::ModeMultiple);
        } else {
            ASSERT_FALSE(saved.isEmpty()) << c.button.toStdString();
            EXPECT_EQ(saved[0] != 0, c.askOnQuitAfter) << c.button.toStdString();
            EXPECT_EQ(myMenuIcon, nullptr);
        }
        // Reset for the next case.
        myMenuIcon = nullptr;
        askOnQuit = false;
        thePingShell = nullptr;
    }
}

TEST(App, TerminationSignalQuitsWithoutAskingButStillSaves) {
    TestHome home;
    StoredSettings stored;
    stored.askOnQuit = true;
    writeFile(home.preferencesFile(kSettingsFileName), stored.bytes());
    ScannerHarness scanner;
    scanner.open();
    QFile::remove(home.preferencesFile(kSettingsFileName));
    std::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(home.preferencesFile(kSettingsFileName)); }));
    EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)), stored.bytes());
    EXPECT_EQ(myMenuIcon, nullptr);
}
