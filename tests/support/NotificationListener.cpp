#include "NotificationListener.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "TestHome.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

NotificationListener::NotificationListener(QObject* parent) : QObject(parent) {
    // A name of its own per listener: a connection shared with the program would short-cut
    // calls inside the process and hide whether they ever crossed the bus.
    static int serial = 0;
    connectionName_ = QStringLiteral("notification-listener-%1").arg(++serial);
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    listening_ = bus.isConnected() &&
                 bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots) &&
                 bus.registerService(kService);
}

NotificationListener::~NotificationListener() {
    QDBusConnection bus(connectionName_);
    if (listening_) bus.unregisterService(kService);
    bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool NotificationListener::waitForNotifications(qsizetype count, int timeoutMs) const {
    return waitUntil([&] { return notifications_.size() >= count; }, timeoutMs);
}

void NotificationListener::close(uint id) {
    QDBusMessage closed =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
    closed << id << uint(2);  // dismissed by the user
    QDBusConnection(connectionName_).send(closed);
}

uint NotificationListener::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                  const QString& summary, const QString& body, const QStringList&,
                                  const QVariantMap& hints, int expireTimeout) {
    // A message that replaces one keeps its id, as the servers do.
    const uint id = replacesId != 0 ? replacesId : ++lastId_;
    // Other test processes share the bus and post too: only this process's messages count.
    if (message().service() == QDBusConnection::sessionBus().baseService())
        notifications_.append(
            {appName, replacesId, id, appIcon, summary, body, expireTimeout, hints});
    return id;
}
