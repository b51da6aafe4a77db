#pragma once

class QWidget;

namespace platform {

// Brings the program's shown windows forward, over those of other applications. `userWindow`
// (the window the user is in, or the one about to be shown) comes first and is the one
// activated, so the keys go where the user is; the others are stacked just below it. Without it
// the window already active, if any, is the user's. Nothing else is raised over the user's window
// or activated: window managers differ in where a raised window's focus goes.
void bringToFront(QWidget* userWindow = nullptr);

// Hands the keys to `window` from another of the program's windows that has them (a question
// about to close), before the window manager picks a window of its own choice for them.
void passKeysTo(QWidget* window);

}  // namespace platform
