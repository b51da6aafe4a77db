#pragma once

#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

// An XEmbed tray for tests, on an X display: it owns the tray manager selection of screen 0,
// announces itself as a panel does, and docks the icon windows that ask, recording each request.
// Like a panel, it keeps the icons it docks in its save-set, so they outlive a tray that is
// killed. Requests arrive through the event loop: wait for them.
class XEmbedTrayStandIn {
public:
    // How the tray goes when the stand-in is destroyed.
    enum class Exit {
        // As a panel that is killed: the server ends its connection, hands the docked icons
        // back to the root and gives the selection up with the tray's window.
        Killed,
        // It destroys its window, and the icons docked in it with it, then disconnects.
        DestroyingIcons,
    };

    explicit XEmbedTrayStandIn(const QString& display, Exit exit = Exit::Killed);
    // Returns once the tray is gone from the display.
    ~XEmbedTrayStandIn();
    XEmbedTrayStandIn(const XEmbedTrayStandIn&) = delete;
    XEmbedTrayStandIn& operator=(const XEmbedTrayStandIn&) = delete;

    bool isRunning() const { return window_ != 0; }
    // The icon windows that asked to be docked, in order.
    const QList<uint32_t>& dockRequests() const { return docked_; }
    // Whether the window still exists on the display.
    bool windowExists(uint32_t window) const;
    // Whether the window is in the tray now.
    bool holds(uint32_t window) const;

private:
    void readEvents();

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    Exit exit_;
    uint32_t window_ = 0;
    uint32_t opcode_ = 0;
    QList<uint32_t> docked_;
};
