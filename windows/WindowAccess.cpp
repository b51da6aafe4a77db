#include "windows/WindowAccess.h"

// The Preferences and Log windows are not part of this build yet; their menu choices do nothing.
void showPreferencesWindow() {}
void showLogWindow() {}
void refreshOpenLogWindow() {}
