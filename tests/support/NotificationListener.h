#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A stand-in desktop notification server. It owns org.freedesktop.Notifications on the session
// bus through a connection of its own, as a separate server program would, answers Notify with an
// id and records each call made by this process. Its calls arrive through the event loop: wait for
// them.
class NotificationListener : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        // The id the server answered with.
        uint id = 0;
        QString appIcon;
        QString summary;
        QString body;
        int expireTimeout = 0;
        QVariantMap hints;
    };

    explicit NotificationListener(QObject* parent = nullptr);
    // Gives the name up, so a later listener in the same process can take it.
    ~NotificationListener() override;

    // False when there is no session bus or the name belongs to someone else.
    bool isListening() const { return listening_; }
    const QList<Notification>& notifications() const { return notifications_; }
    // Runs the event loop until at least `count` notifications have arrived; false on timeout.
    bool waitForNotifications(qsizetype count, int timeoutMs = 5000) const;
    // Says on the bus, as a server does when the user dismisses a message, that it is closed.
    void close(uint id);

public slots:
    // The server's method, as the desktop's notification servers offer it; returns the id.
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints,
                             int expireTimeout);

private:
    QString connectionName_;
    bool listening_ = false;
    QList<Notification> notifications_;
    uint lastId_ = 0;
};
