/*
 * Ties the scanner to the application's lifecycle. The constructor makes the menu bar. Open builds
 * the idle status item and the notification center, then reads the preferences and the log before
 * it makes the scan timer, the ping timeout timer and the ping shell, so that scanInterval is
 * already read when the timer's period is set. CancelClose may ask the user before quitting, and
 * Close removes the status item and writes the preferences.
 */
#include "scanner/App.h"

#include "platform/Frontmost.h"
#include "platform/MessageDialog.h"
#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/MenuBar1.h"
#include "scanner/MyNotificationCenter.h"
#include "scanner/myPing.h"
#include "scanner/tmrPingTimeout.h"
#include "scanner/tmrScan.h"

App::App() {
    MenuBar1::instance();
}

App* App::instance() {
    return static_cast<App*>(platform::Application::current());
}

void App::Event_Open() {
    using namespace Libraries;
    buildStatusItem(StatusForm::Idle, 0, std::nullopt);
    m = new MyNotificationCenter(this);
    removeStaleReplacements();
    readPrefs();
    readLog();
    theTimer = new tmrScan(this);
    // A zero from readPrefs is replaced by 30000 before it becomes the timer's period.
    if (scanInterval == 0) scanInterval = 30000;
    theTimer->setPeriod(periodFromInterval(scanInterval));
    theTimer->setMode(platform::Timer::ModeMultiple);
    theTimeOutTimer = new tmrPingTimeout(this);
    theTimeOutTimer->setPeriod(10000);
    // Made with its mode off; nothing here starts it.
    theTimeOutTimer->setMode(platform::Timer::ModeOff);
    thePingShell = new myPing(this);
}

bool App::Event_CancelClose() {
    if (!Libraries::askOnQuit) return false;
    platform::MessageDialog dialog;
    dialog.Message = QStringLiteral("Are you sure you want to quit TARQ Scanner?");
    dialog.Explanation = QStringLiteral(
        "If you quit the scanner, you will not be notified if any of your domains go down.");
    dialog.ActionButton.Caption = QStringLiteral("&Quit");
    dialog.CancelButton.Caption = QStringLiteral("Cancel");
    dialog.AlternateActionButton.Caption = QStringLiteral("Quit and Don't Ask Again");
    dialog.ActionButton.Visible = true;
    dialog.CancelButton.Visible = true;
    dialog.AlternateActionButton.Visible = true;
    platform::bringToFront();
    // The answer is told apart by caption, so these comparisons must match the captions set above;
    // any other caption, such as the action button's "&Quit", lets the quit go on.
    const QString pressed = dialog.ShowModal().Caption;
    if (pressed == QStringLiteral("Cancel")) return true;
    // Turns the question off for any later quit in this process.
    if (pressed == QStringLiteral("Quit and Don't Ask Again")) Libraries::askOnQuit = false;
    return false;
}

void App::Event_Close() {
    if (Libraries::myMenuIcon) {
        platform::StatusBar::SystemStatusBar().RemoveStatusItem(Libraries::myMenuIcon);
        // Cleared after removal so the item is not removed a second time.
        Libraries::myMenuIcon = nullptr;
    }
    Libraries::writePrefs();
}
