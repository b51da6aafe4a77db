#pragma once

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
class UserNotificationCenter : public QObject {
public:
    explicit UserNotificationCenter(QObject* parent = nullptr);

    void DeliverNotification(const UserNotification& message);

protected:
    // Asked when the program is the active application; False drops the message.
    virtual bool Event_ShouldPresentNotificationInForeground(const UserNotification&) {
        return false;
    }
};

}  // namespace platform
