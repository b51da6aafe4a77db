// How the program reaches the Preferences window: the first run, "Preferences…", and quitting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "platform/BinaryStream.h"
#include "platform/Window.h"
#include "scanner/Libraries.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"
#include "windows/WindowAccess.h"
#include "windows/winPrefs.h"

using namespace Libraries;

// With the scan interval stored as 600000 ms in Minutes, showPreferencesWindow opens the window.
// Asking again must reuse it: the unsaved "25" stays, the window is no longer minimized, and only
// one winPrefs exists among the top-level widgets.
TEST(PreferencesAccess, AskingAgainBringsTheSameWindowWithTheEditsKept) {
    TestHome home;
    scanInterval = 600000;
    scanIntervalModifier = "Minutes";
    showPreferencesWindow();
    winPrefs* window = platform::OpenWindow<winPrefs>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->fldScanInterval()->setText("25");
    window->showMinimized();

    showPreferencesWindow();
    EXPECT_EQ(platform::OpenWindow<winPrefs>(), window);
    EXPECT_EQ(window->fldScanInterval()->text(), "25");
    EXPECT_FALSE(window->isMinimized());
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return dynamic_cast<winPrefs*>(w) != nullptr; }),
              1);
    window->Close();
}

// A fresh home has no settings file, so opening the scanner shows the Preferences window with "10"
// in the interval field, selected. Typing "1.5" over it and quitting saves the edit: 1.5 minutes
// is 1.5 × 60 × 1000 = 90000 ms. The record is read field by field; the fields not checked are
// read only to step past them.
TEST(PreferencesAccess, TheFirstRunOpensTheWindowAndQuittingSavesItsEdits) {
    TestHome home;
    ScannerHarness scanner;
    scanner.open();
    winPrefs* window = platform::OpenWindow<winPrefs>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->fldScanInterval()->text(), "10");
    EXPECT_EQ(window->fldScanInterval()->selectedText(), "10");

    window->fldScanInterval()->selectAll();
    QTest::keyClicks(window->fldScanInterval(), "1.5");
    askOnQuit = false;
    scanner.app().Quit();

    auto stream = platform::FolderItem(home.preferencesFile(kSettingsFileName).toStdString())
                      .OpenAsBinaryFile();
    ASSERT_TRUE(stream);
    stream->ReadBoolean();
    EXPECT_EQ(stream->ReadDouble(), 90000.0);
    EXPECT_EQ(stream->ReadPString(), "Minutes");
    EXPECT_TRUE(stream->ReadBoolean());
    stream->ReadBoolean();
    stream->ReadPString();
    stream->ReadBoolean();
    EXPECT_EQ(stream->ReadPString(), "US Carriers");
}
