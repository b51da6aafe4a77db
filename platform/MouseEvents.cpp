/*
 * Turns a control's left-button presses and releases and its enter and leave events into calls to
 * MouseHandlers, through an event filter owned by the control. A press the `down` handler accepts
 * is swallowed, and `pressed_` marks it so that only the release ending it is swallowed and passed
 * to `up`.
 */
#include "platform/MouseEvents.h"

#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <cmath>

namespace platform {

namespace {
class MouseFilter : public QObject {
public:
    MouseFilter(QWidget* control, MouseHandlers handlers)
        : QObject(control), handlers_(std::move(handlers)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // A double click's second press counts as a fresh press.
            case QEvent::MouseButtonDblClick: {
                const auto& mouse = static_cast<const QMouseEvent&>(*event);
                if (mouse.button() != Qt::LeftButton || !handlers_.down) return false;
                const auto [x, y] = position(mouse);
                // Remembers whether `down` claimed this press; a refused press leaves its release
                // to the control.
                pressed_ = handlers_.down(x, y);
                return pressed_;
            }
            case QEvent::MouseButtonRelease: {
                const auto& mouse = static_cast<const QMouseEvent&>(*event);
                if (mouse.button() != Qt::LeftButton || !pressed_) return false;
                pressed_ = false;
                const auto [x, y] = position(mouse);
                if (handlers_.up) handlers_.up(x, y);
                return true;
            }
            case QEvent::Enter:
                if (handlers_.enter) handlers_.enter();
                return false;
            case QEvent::Leave:
                if (handlers_.exit) handlers_.exit();
                return false;
            default:
                return false;
        }
    }

private:
    // Whole pixels, rounded down, so a point just left of or above the control is negative.
    static std::pair<int, int> position(const QMouseEvent& mouse) {
        const QPointF at = mouse.position();
        // Flooring rather than truncating: x = -0.5 gives -1, not 0.
        return {int(std::floor(at.x())), int(std::floor(at.y()))};
    }

    MouseHandlers handlers_;
    bool pressed_ = false;
};
}  // namespace

void ConnectMouse(QWidget* control, MouseHandlers handlers) {
    // The filter's parent is the control, so it is deleted with it.
    new MouseFilter(control, std::move(handlers));
}

}  // namespace platform
