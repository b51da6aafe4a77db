#include "windows/WindowAccess.h"

#include "platform/Application.h"
#include "windows/winPrefs.h"

void showPreferencesWindow() {
    if (platform::Application* app = platform::Application::current()) app->setFrontmost();
    // An open window is brought forward as it is, the user's edits kept.
    winPrefs::instance().Show();
}

// The Log window is not part of this build yet; its menu choice does nothing.
void showLogWindow() {}
void refreshOpenLogWindow() {}
