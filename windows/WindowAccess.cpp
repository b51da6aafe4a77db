#include "windows/WindowAccess.h"

#include <QPlainTextEdit>

#include "platform/Application.h"
#include "windows/winLog.h"
#include "windows/winPrefs.h"

void showPreferencesWindow() {
    platform::BringToFront();
    // An open window is brought forward as it is, the user's edits kept.
    winPrefs::instance().Show();
}

void showLogWindow() {
    platform::BringToFront();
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
