#pragma once

#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace platform {

// Whether an XEmbed tray is there: an owner of the tray manager selection _NET_SYSTEM_TRAY_Sn
// of the X screen. Follows trays as they come and go (a panel that starts after the program, or
// restarts). It listens on the toolkit's own X connection and acts only after the toolkit has
// handled the same event, so an icon made on its word does not see that tray announce itself
// a second time. For the same reason it keeps a tray's announcement from the toolkit when the
// toolkit's icon is docked already.
class XEmbedTrayWatcher : public QAbstractNativeEventFilter {
public:
    // `changed` is called whenever present() may have changed; `docked` tells whether the
    // toolkit's icon is in a tray now.
    XEmbedTrayWatcher(std::function<void()> changed, std::function<bool()> docked);
    ~XEmbedTrayWatcher() override;
    bool present() const { return owner_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void findOwner();
    // Adds to the events this connection hears of the window, keeping those it heard already.
    bool listenTo(uint32_t window, uint32_t events);

    std::function<void()> changed_;
    std::function<bool()> docked_;
    xcb_connection_t* connection_ = nullptr;
    QTimer recheck_;
    uint32_t selection_ = 0;  // atoms
    uint32_t manager_ = 0;
    uint32_t owner_ = 0;  // the tray's manager window
};

}  // namespace platform
