#include "platform/UserNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The server has a summary and a body; the subtitle and the text share the body, one a line.
QString bodyOf(const UserNotification& message) {
    QStringList lines{message.Subtitle, message.InformativeText};
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}
}  // namespace

UserNotificationCenter::UserNotificationCenter(QObject* parent) : QObject(parent) {}

void UserNotificationCenter::DeliverNotification(const UserNotification& message) {
    if (QGuiApplication::applicationState() == Qt::ApplicationActive &&
        !Event_ShouldPresentNotificationInForeground(message))
        return;

    // No session bus (a bare X session, a service account): the message has nowhere to go.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;

    // The program's name and its desktop entry, whose icon carries the entry's name too, so
    // desktops group the messages with the program and show its icon.
    const QString entry = QGuiApplication::desktopFileName();
    QVariantMap hints;
    if (!entry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), entry);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << entry << message.Title
         << bodyOf(message) << QStringList() << hints << int(-1);
    // Sent without waiting: the reply (the server's id, or an error when no server owns the
    // name) is of no use to the scanner, and a slow server must never stall a scan.
    bus.asyncCall(call);
}

}  // namespace platform
