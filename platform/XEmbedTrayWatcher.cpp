#include "platform/XEmbedTrayWatcher.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

namespace {
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

uint32_t internAtom(xcb_connection_t* connection, const std::string& name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}
}  // namespace

XEmbedTrayWatcher::XEmbedTrayWatcher(std::function<void()> changed, std::function<bool()> docked)
    : changed_(std::move(changed)), docked_(std::move(docked)) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    char* host = nullptr;
    int display = 0, screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber)) screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screen.rem; ++i) xcb_screen_next(&screen);
    if (!screen.rem) return;
    selection_ = internAtom(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    manager_ = internAtom(connection_, "MANAGER");
    // A new tray announces itself with a MANAGER message to the root window.
    listenTo(screen.data->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);

    recheck_.setSingleShot(true);
    recheck_.setInterval(0);
    QObject::connect(&recheck_, &QTimer::timeout, [this] { findOwner(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
    findOwner();
}

XEmbedTrayWatcher::~XEmbedTrayWatcher() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XEmbedTrayWatcher::listenTo(uint32_t window, uint32_t events) {
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes) return false;
    const uint32_t mask = attributes->your_event_mask | events;
    if (mask == attributes->your_event_mask) return true;
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_,
        xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask)));
    return !error;
}

void XEmbedTrayWatcher::findOwner() {
    const uint32_t before = owner_;
    owner_ = 0;
    const Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    // Told when the tray's window goes; a window gone before we asked counts as no tray.
    if (reply && reply->owner != XCB_WINDOW_NONE &&
        listenTo(reply->owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        owner_ = reply->owner;
    if (owner_ != before) changed_();
}

// Looks only; the toolkit handles every event as usual, but for one announcement. The owner is
// looked up once control is back in the event loop, after the toolkit is done with the event.
bool XEmbedTrayWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->type != manager_ || client->data.data32[1] != selection_) break;
            recheck_.start();
            // The toolkit answers an announcement by docking a new icon in the tray it knows.
            // With an icon docked, that is the tray the icon is in (found as the old tray went,
            // before the announcement came): a second dock would leave the tray an empty slot.
            return docked_();
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (owner_ && destroyed->window == owner_) recheck_.start();
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace platform
