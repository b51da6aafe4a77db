#include "windows/WindowAccess.h"

#include <QPlainTextEdit>

#include "platform/Frontmost.h"
#include "windows/winLog.h"
#include "windows/winPrefs.h"

// The window chosen from the menu is the one the keys go to, even when another of the program's
// windows was active.
void showPreferencesWindow() {
    // An open window is brought forward as it is, the user's edits kept.
    winPrefs& window = winPrefs::instance();
    platform::bringToFront(&window);
    window.Show();
}

void showLogWindow() {
    // An open Log window is raised as it is; otherwise a new one is built and reads the log.
    winLog& window = winLog::instance();
    platform::bringToFront(&window);
    window.Show();
}

void refreshOpenLogWindow() {
    winLog* window = platform::OpenWindow<winLog>();
    if (!window) return;
    window->readLogFile();
    window->scrollToEnd();
    window->fldLog()->viewport()->update();
}
