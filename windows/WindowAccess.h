#pragma once

// What the scanner asks of the windows: show one, or refresh an open Log window.
void showPreferencesWindow();
void showLogWindow();
void refreshOpenLogWindow();
