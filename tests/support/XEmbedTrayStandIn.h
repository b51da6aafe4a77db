#pragma once

#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

// An XEmbed tray for tests, on an X display: it owns the tray manager selection of screen 0,
// announces itself as a panel does, and docks the icon windows that ask, recording each request.
// Requests arrive through the event loop: wait for them.
class XEmbedTrayStandIn {
public:
    explicit XEmbedTrayStandIn(const QString& display);
    // Gives the selection up with its window, as a panel that quits.
    ~XEmbedTrayStandIn();
    XEmbedTrayStandIn(const XEmbedTrayStandIn&) = delete;
    XEmbedTrayStandIn& operator=(const XEmbedTrayStandIn&) = delete;

    bool isRunning() const { return window_ != 0; }
    // The icon windows that asked to be docked, in order.
    const QList<uint32_t>& dockRequests() const { return docked_; }
    // Whether the window still exists on the display.
    bool windowExists(uint32_t window) const;

private:
    void readEvents();

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint32_t window_ = 0;
    uint32_t opcode_ = 0;
    QList<uint32_t> docked_;
};
