#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

namespace platform {

// One desktop notification message.
struct UserNotification {
    QString Title;
    QString Subtitle;
    QString InformativeText;
};

// Posts messages to the desktop's notification server (org.freedesktop.Notifications on the
// session bus) without waiting for the bus. No bus or no server: the message is dropped quietly.
// A message takes the place of this center's previous one while that is still on screen, so
// the desktop shows one message of the program, not a stack.
class UserNotificationCenter : public QObject {
    Q_OBJECT
public:
    explicit UserNotificationCenter(QObject* parent = nullptr);

    void DeliverNotification(const UserNotification& message);

    // The server's id of the last message posted, once the server has given it and while the
    // message is on screen as far as the server has said; 0 otherwise.
    uint shownNotificationId() const { return shownId_; }

protected:
    // Asked when the program is the active application; False drops the message.
    virtual bool Event_ShouldPresentNotificationInForeground(const UserNotification&) {
        return false;
    }

private Q_SLOTS:
    void notificationClosed(uint id, uint reason);

private:
    QDBusServiceWatcher serverWatcher_;
    uint shownId_ = 0;
    // Only the answer to the latest message counts.
    quint64 posted_ = 0;
};

}  // namespace platform
