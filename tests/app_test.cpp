#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <csignal>

#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/MyNotificationCenter.h"
#include "scanner/myPing.h"
#include "scanner/tmrPingTimeout.h"
#include "scanner/tmrScan.h"
#include "support/Pictures.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"
#include "windows/WindowAccess.h"

using namespace Libraries;

namespace {
// Opens the scanner with askOnQuit stored, then takes the settings file away, so that what
// Close writes shows. Returns the stored settings.
QByteArray openAskingOnQuit(const TestHome& home, ScannerHarness& scanner) {
    StoredSettings stored;
    stored.askOnQuit = true;
    writeFile(home.preferencesFile(kSettingsFileName), stored.bytes());
    scanner.open();
    QFile::remove(home.preferencesFile(kSettingsFileName));
    return stored.bytes();
}
}  // namespace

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

namespace {
// The picture of an icon at the size of the program's icon file.
QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(QSize(64, 64)).toImage();
}
}  // namespace

// Every window and dialog carries the program's icon (the picture named like its desktop entry
// among the resources) for the title bar and the task bar.
TEST(App, EveryWindowAndDialogCarriesTheProgramsIcon) {
    TestHome home;
    QGuiApplication::setDesktopFileName("tarq-scanner");
    const QImage expected(TARQ_BUILD_DIR "/resources/tarq-scanner.png");
    ASSERT_FALSE(expected.isNull());
    ScannerHarness scanner;
    scanner.open();  // a first run: the Preferences window opens
    showLogWindow();
    askOnQuit = true;

    // The quit question, looked at while it is up and then cancelled.
    QImage dialogPicture;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        dialogPicture = pictureOf(box->windowHandle()->icon());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Cancel") button->click();
    });
    poll.start(10);
    scanner.app().Quit();
    EXPECT_TRUE(looksAlike(dialogPicture, expected));

    QStringList windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        windows << widget->windowTitle();
        EXPECT_TRUE(looksAlike(pictureOf(widget->windowHandle()->icon()), expected))
            << windows.last().toStdString();
    }
    windows.sort();
    EXPECT_EQ(windows, QStringList({"Preferences", "TARQ Scanner Log"}));
    askOnQuit = false;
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

        SCOPED_TRACE(c.button.toStdString());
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
        // Reset for the next case: the status item goes, and whatever waits for the event loop
        // to be freed, which no loop runs here to do.
        if (myMenuIcon) platform::StatusBar::SystemStatusBar().RemoveStatusItem(myMenuIcon);
        myMenuIcon = nullptr;
        askOnQuit = false;
        letDeferredDeletesRun();
    }
}

TEST(App, TerminationSignalQuitsWithoutAskingButStillSaves) {
    TestHome home;
    ScannerHarness scanner;
    const QByteArray stored = openAskingOnQuit(home, scanner);
    std::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(home.preferencesFile(kSettingsFileName)); }));
    EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)), stored);
    EXPECT_EQ(myMenuIcon, nullptr);
}

namespace {
// A window that will not be closed: it ignores its close event.
class RefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// A modal dialog with no way out but its own button: neither Escape nor a close event ends it.
class StubbornDialog : public QDialog {
public:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};
}  // namespace

TEST(App, TerminationEndsTheLoopWhateverTheOpenWindowsSay) {
    enum class Open { QuitQuestion, StubbornDialog, RefusingWindow };
    const struct Case {
        const char* name;
        Open open;
    } cases[] = {{"the quit question", Open::QuitQuestion},
                 {"a modal dialog that refuses to close", Open::StubbornDialog},
                 {"a window that refuses to close", Open::RefusingWindow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        ScannerHarness scanner;
        const QByteArray stored = openAskingOnQuit(home, scanner);

        RefusingWindow window;
        window.show();
        StubbornDialog dialog;
        if (c.open == Open::QuitQuestion)
            QTimer::singleShot(0, &scanner.app(), [&] { scanner.app().Quit(); });
        if (c.open == Open::StubbornDialog) QTimer::singleShot(0, &dialog, [&] { dialog.exec(); });
        // The signal comes once the dialog is up, or at once when there is none.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (c.open != Open::RefusingWindow && !QApplication::activeModalWidget()) return;
            poll.stop();
            std::raise(SIGTERM);
        });
        poll.start(10);
        // Should the loop not end by itself, this ends it with another status.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });

        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)), stored);
    }
}

TEST(App, ABurstOfSignalsNeitherBlocksNorChangesErrno) {
    TestHome home;
    ScannerHarness scanner;
    scanner.open();
    // Far more than the handler's socket holds; a handler that blocked would never return.
    for (int i = 0; i < 300000; ++i) std::raise(SIGINT);
    errno = EDOM;
    std::raise(SIGINT);
    EXPECT_EQ(errno, EDOM);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(home.preferencesFile(kSettingsFileName)); }));
}

TEST(App, TheSignalsGetTheirOldHandlersBackWhenTheApplicationGoes) {
    struct sigaction before = {};
    sigaction(SIGTERM, nullptr, &before);
    {
        App app;
        struct sigaction during = {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction after = {};
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << signal;
    }
}

TEST(App, TheGlobalsItOwnedReadAsNullOnceItHasGone) {
    for (int round = 0; round < 2; ++round) {
        TestHome home;
        {
            ScannerHarness scanner;
            scanner.open();
            ASSERT_NE(theTimer, nullptr);
            ASSERT_TRUE(scanner.scanNow());
        }
        EXPECT_EQ(theTimer, nullptr);
        EXPECT_EQ(thePingShell, nullptr);
        EXPECT_EQ(theTimeOutTimer, nullptr);
        EXPECT_EQ(m, nullptr);
    }
}
