/*
 * Hands a widget's key presses to a handler as short texts. ConnectKeyDown attaches a
 * KeyDownFilter, owned by the widget, which turns each press into KeyText and calls the handler.
 * Special keys map to fixed control codes, Control combinations to their plain character, and
 * other keys to the typed text; keys with no such text reach the widget untouched. While a handler
 * runs, the press's modifiers are stored so Keyboard::CommandKey answers for that key.
 */
#include "platform/KeyDown.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <optional>

namespace platform {

namespace {
// The modifiers of the key being handed to a handler, so CommandKey answers for that key even
// when the event did not pass through the toolkit's own modifier tracking.
std::optional<Qt::KeyboardModifiers> keyModifiers;

class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QWidget* control, KeyDownHandler handler)
        : QObject(control), handler_(std::move(handler)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const QString text = KeyText(key);
        // Keys with no text, such as Shift alone or F1, pass on to the widget.
        if (text.isEmpty()) return false;
        // The outer value is restored afterwards, so a handler that causes another key press sees
        // its own modifiers again once that press is done.
        const auto outer = keyModifiers;
        keyModifiers = key.modifiers();
        // True stops the event here; false lets the widget handle it as well.
        const bool handled = handler_(text);
        keyModifiers = outer;
        return handled;
    }

private:
    KeyDownHandler handler_;
};
}  // namespace

void ConnectKeyDown(QWidget* control, KeyDownHandler handler) {
    // The filter is a child of control, so it is deleted together with it.
    new KeyDownFilter(control, std::move(handler));
}

QString KeyText(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Backspace:
            return QString(QChar(8));
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QString(QChar(9));
        case Qt::Key_Return:
            // Return gives 13 and the keypad's Enter gives 3, so handlers can tell the two apart.
            return QString(QChar(13));
        case Qt::Key_Enter:
            return QString(QChar(3));
        case Qt::Key_Escape:
            return QString(QChar(27));
        case Qt::Key_Left:
            return QString(QChar(28));
        case Qt::Key_Right:
            return QString(QChar(29));
        case Qt::Key_Up:
            return QString(QChar(30));
        case Qt::Key_Down:
            return QString(QChar(31));
        case Qt::Key_Delete:
            return QString(QChar(127));
        case Qt::Key_Home:
            return QString(QChar(1));
        case Qt::Key_End:
            return QString(QChar(4));
        case Qt::Key_PageUp:
            return QString(QChar(11));
        case Qt::Key_PageDown:
            return QString(QChar(12));
        default:
            break;
    }
    // With Control held the toolkit's text is a control character; the handlers want the key.
    const int key = event.key();
    // For example, Control+A gives "a", Control+Shift+A gives "A", and Control+1 gives "1".
    if (event.modifiers() & Qt::ControlModifier && key >= 0x20 && key <= 0x7e) {
        const QChar letter(key);
        return QString(event.modifiers() & Qt::ShiftModifier ? letter : letter.toLower());
    }
    const QString text = event.text();
    // Any other control character, or DEL, as the first typed character gives nothing.
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f) return {};
    return text;
}

bool Keyboard::CommandKey() {
    const Qt::KeyboardModifiers modifiers =
        keyModifiers ? *keyModifiers : QGuiApplication::keyboardModifiers();
    return modifiers & Qt::ControlModifier;
}

}  // namespace platform
