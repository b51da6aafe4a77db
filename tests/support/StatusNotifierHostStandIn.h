#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>

// The desktop's side of a StatusNotifierItem tray, for tests: the stand-in watcher
// (status_notifier_watcher.py) in a child process on a given bus, and a host that reads the
// registered item and its menu as a panel does.
class StatusNotifierHostStandIn {
public:
    // Starts the watcher; with `host` false, it starts without a registered host.
    StatusNotifierHostStandIn(const QString& busAddress, const QString& recordFile,
                              bool host = true);
    // Stops the watcher, as a panel that quits.
    ~StatusNotifierHostStandIn();
    StatusNotifierHostStandIn(const StatusNotifierHostStandIn&) = delete;
    StatusNotifierHostStandIn& operator=(const StatusNotifierHostStandIn&) = delete;

    // Whether the watcher owns its name on the bus.
    bool isRunning() const { return ready_; }
    // Registers the host with the watcher, as a panel that comes up after its watcher.
    void registerHost();

private:
    QProcess process_;
    bool ready_ = false;
};

// The items registered so far with every watcher that wrote to this record, in order.
QStringList registeredItems(const QString& recordFile);

// A registered StatusNotifierItem read over the bus.
class StatusNotifierItemReader {
public:
    struct Entry {
        int id = 0;
        QString label;
        bool enabled = true;
        bool separator = false;
    };

    StatusNotifierItemReader(QDBusConnection bus, QString service);
    // The item's icon at 64 by 64 pixels; null when it has none.
    QImage icon() const;
    QString toolTipTitle() const;
    // The top-level entries of the item's menu.
    QList<Entry> menu() const;
    // Clicks the entry with this label, as the panel does when the user chooses it.
    bool click(const QString& label) const;

private:
    QVariant property(const QString& name) const;

    QDBusConnection bus_;
    QString service_;
};
