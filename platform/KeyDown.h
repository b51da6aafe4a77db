#pragma once

#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

namespace platform {

// A KeyDown handler gets the key as one character of text and answers True when it has handled
// the key, which then does not reach the control.
using KeyDownHandler = std::function<bool(const QString& key)>;

// Calls `handler` for every key pressed while `control` has the focus, before the control sees it.
void ConnectKeyDown(QWidget* control, KeyDownHandler handler);

// The key of a key press as the handlers see it: Backspace chr(8), Tab chr(9), Return chr(13),
// Enter chr(3), Escape chr(27), the arrows Left, Right, Up, Down chr(28) to chr(31), Delete
// chr(127), Home chr(1), End chr(4), Page Up chr(11), Page Down chr(12); with Control held the
// letter itself ("a" for Control-A); otherwise the typed text. Empty for a key that types nothing
// (a modifier alone, a function key), which reaches no handler.
QString KeyText(const QKeyEvent& event);

namespace Keyboard {
// Whether the Command key, Control on this platform, is held; during a KeyDown handler, as it was
// for that key.
bool CommandKey();
}  // namespace Keyboard

}  // namespace platform
