#include "windows/WindowAccess.h"

#include <QPlainTextEdit>

#include "windows/winLog.h"

// The Preferences window is not part of this build yet; its menu choice does nothing.
void showPreferencesWindow() {}

void showLogWindow() {
    // An open Log window is raised as it is; otherwise a new one is built and reads the log.
    winLog::instance().Show();
}

void refreshOpenLogWindow() {
    winLog* window = platform::OpenWindow<winLog>();
    if (!window) return;
    window->readLogFile();
    window->scrollToEnd();
    window->fldLog()->viewport()->update();
}
