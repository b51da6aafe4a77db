#include "platform/Frontmost.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {
// The X connection the program's windows live on; null on any other platform.
xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t restackRequest(xcb_connection_t* connection) {
    static const xcb_atom_t atom = [connection] {
        constexpr char name[] = "_NET_RESTACK_WINDOW";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return atom;
}

// Asks the window manager to put `window` just below `sibling`, neither raising nor activating
// it (EWMH). The request stands for the user's own action, as a pager's does: what brings the
// program forward is always the user's doing, and window managers ignore such a request from
// an application acting on its own.
void stackJustBelow(xcb_connection_t* connection, QWidget* window, QWidget* sibling) {
    constexpr uint32_t kUserAction = 2;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = restackRequest(connection);
    event.data.data32[0] = kUserAction;
    event.data.data32[1] = xcb_window_t(sibling->winId());
    event.data.data32[2] = XCB_STACK_MODE_BELOW;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}
}  // namespace

void bringToFront(QWidget* userWindow) {
    QWidget* user = userWindow ? userWindow->window() : QApplication::activeWindow();
    QList<QWidget*> others;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != user && window->isVisible()) others.append(window);

    xcb_connection_t* x11 = user ? x11Connection() : nullptr;
    if (!x11) {
        // Nothing to stack below: the others come up first, the user's window over them.
        for (QWidget* window : others) window->raise();
        if (!user) return;
    }
    user->raise();
    user->activateWindow();
    if (!x11) return;
    for (QWidget* window : others) stackJustBelow(x11, window, user);
    xcb_flush(x11);
}

void passKeysTo(QWidget* window) {
    QWidget* target = window->window();
    xcb_connection_t* x11 = x11Connection();
    if (!x11 || !target->isVisible()) {
        target->activateWindow();
        return;
    }
    // While one of its windows has the keys, a program may move them to another of its own
    // (ICCCM); the window manager follows. Asked instead, it may send them to the window it
    // prefers once the question closes, and when depends on how busy it is.
    xcb_set_input_focus(x11, XCB_INPUT_FOCUS_PARENT, xcb_window_t(target->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(x11);
}

}  // namespace platform
