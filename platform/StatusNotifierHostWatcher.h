#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <functional>

namespace platform {

// Whether a StatusNotifierItem tray is there: a watcher on the session bus that reports a
// registered host. Follows the watcher and its host as they come and go (a panel that starts
// after the program, or restarts), without ever blocking on the bus.
class StatusNotifierHostWatcher : public QObject {
    Q_OBJECT
public:
    // `changed` is called whenever present() may have changed.
    explicit StatusNotifierHostWatcher(std::function<void()> changed);
    bool present() const { return present_; }

private Q_SLOTS:
    void hostRegistered();
    void hostUnregistered();

private:
    void ask();
    void setPresent(bool present);

    std::function<void()> changed_;
    QDBusServiceWatcher serviceWatcher_;
    bool present_ = false;
    // Only the answer to the latest question counts.
    quint64 question_ = 0;
};

}  // namespace platform
