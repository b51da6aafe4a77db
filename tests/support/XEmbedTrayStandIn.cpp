/*
 * An XEmbed tray manager on a raw xcb connection. The constructor claims the _NET_SYSTEM_TRAY_S0
 * selection with a window it creates, checks that it owns it, and announces it to the root window
 * with a MANAGER client message. From then on readEvents drains the connection both when the
 * socket notifier fires and just before the event loop blocks. Each dock request is recorded, and
 * its icon is put in the save-set and reparented into the tray window. The destructor kills or
 * destroys the tray according to exit_, then makes a round trip before disconnecting.
 */
#include "XEmbedTrayStandIn.h"

#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The system tray protocol's SYSTEM_TRAY_REQUEST_DOCK opcode, carried in the second data word of
// the client message.
constexpr uint32_t kRequestDock = 0;

uint32_t internAtom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    // A failed request gives a null reply, which turns into XCB_ATOM_NONE; free accepts null.
    const uint32_t atom = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
}  // namespace

XEmbedTrayStandIn::XEmbedTrayStandIn(const QString& display, Exit exit) : exit_(exit) {
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // On a failed connection window_ stays 0, so isRunning reports false.
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const uint32_t selection = internAtom(connection_, "_NET_SYSTEM_TRAY_S0");
    const uint32_t manager = internAtom(connection_, "MANAGER");
    opcode_ = internAtom(connection_, "_NET_SYSTEM_TRAY_OPCODE");

    const uint32_t window = xcb_generate_id(connection_);
    // A 200 by 24 window that is never mapped; it only owns the selection and becomes the parent
    // of the docked icons.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 24, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(connection_, window, selection, XCB_CURRENT_TIME);
    // The owner is read back, and the tray counts as running only if the selection really went to
    // this window.
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection), nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned) return;
    window_ = window;

    xcb_client_message_event_t announce;
    std::memset(&announce, 0, sizeof announce);
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = manager;
    // Under the MANAGER convention the data holds a timestamp, the selection atom and the owner
    // window. It goes to the root with StructureNotify, where clients waiting for a tray listen.
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = window_;
    xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    xcb_flush(connection_);

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    // Waiting for a reply reads the events that came before it, and xcb keeps them without the
    // socket signalling again: read them before the loop waits.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     notifier_.get(), [this] { readEvents(); });
}

XEmbedTrayStandIn::~XEmbedTrayStandIn() {
    notifier_.reset();
    // Killing its own client makes the server end this connection, as for a killed panel; the
    // icons in the save-set go back to the root.
    if (window_ && exit_ == Exit::Killed) xcb_kill_client(connection_, window_);
    if (window_ && exit_ == Exit::DestroyingIcons) xcb_destroy_window(connection_, window_);
    // The reply, or the end of the connection, comes once the server has done it: a tray
    // started next finds this one gone.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    xcb_disconnect(connection_);
}

bool XEmbedTrayStandIn::windowExists(uint32_t window) const {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    std::free(reply);
    // A null reply means the server answered with an error, as it does for a window that no longer
    // exists.
    return reply != nullptr;
}

bool XEmbedTrayStandIn::holds(uint32_t window) const {
    xcb_query_tree_reply_t* reply =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
    // A window that is gone gives no reply and counts as not held.
    const bool held = reply && reply->parent == window_;
    std::free(reply);
    return held;
}

void XEmbedTrayStandIn::readEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events that came through SendEvent, and masking it lets messages from
        // other clients match.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == opcode_ && message->data.data32[1] == kRequestDock) {
                const uint32_t icon = message->data.data32[2];
                docked_.append(icon);
                // Into the tray, as a panel embeds its icons; back to the root if the tray dies.
                xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, icon);
                // Each icon sits 24 pixels right of the one before: the first at x 0, the third at
                // x 48.
                xcb_reparent_window(connection_, icon, window_, int16_t(24 * (docked_.size() - 1)),
                                    0);
                xcb_map_window(connection_, icon);
                xcb_flush(connection_);
            }
        }
        std::free(event);
    }
}
