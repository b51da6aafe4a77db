#pragma once

#include <functional>

class QWidget;

namespace platform {

// A control's mouse handlers; positions are in pixels from the control's top left corner.
struct MouseHandlers {
    // The left button is pressed on the control. True: the control does not see the press, and
    // `up` is called for the release that ends it, wherever the pointer then is.
    std::function<bool(int x, int y)> down;
    std::function<void(int x, int y)> up;
    // The pointer comes onto the control, or leaves it (during a press, when the button is let go).
    std::function<void()> enter;
    std::function<void()> exit;
};

// Calls the handlers for the mouse events of `control`, before the control sees them. For a
// scrolling text control, pass its viewport, which is what the mouse events reach.
void ConnectMouse(QWidget* control, MouseHandlers handlers);

}  // namespace platform
