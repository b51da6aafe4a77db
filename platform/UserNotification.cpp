#include "platform/UserNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "platform/SpecialFolder.h"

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

// The picture of the program's icon among its resources, as a file URI; empty when there is
// none.
QString iconFileUri(const QString& entry) {
    const auto resources = SpecialFolder::Resources();
    if (entry.isEmpty() || !resources) return {};
    const FolderItem file = resources->Child(entry + QStringLiteral(".png"));
    if (!file.Exists()) return {};
    return QUrl::fromLocalFile(QString::fromStdString(file.path().string())).toString();
}

// Whether the desktop's icon themes know an application icon of this name: programs install
// theirs into hicolor, which every theme falls back on. Looked up anew for each message, so an
// install while the program runs counts.
bool iconThemeHas(const QString& name) {
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : data) {
        const QDir hicolor(folder + QStringLiteral("/icons/hicolor"));
        for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const char* type : {".png", ".svg", ".xpm"})
                if (QFileInfo::exists(hicolor.filePath(size + QStringLiteral("/apps/") + name +
                                                       QLatin1String(type))))
                    return true;
    }
    return false;
}
}  // namespace

UserNotificationCenter::UserNotificationCenter(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // A server that restarts or goes has forgotten the ids it gave.
    serverWatcher_.setConnection(bus);
    serverWatcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    serverWatcher_.addWatchedService(kService);
    connect(&serverWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { shownId_ = 0; });
    // Any sender: naming the service would make the bus connection look its owner up, waiting.
    // QtDBus hands bus signals only to slots named in the meta-object.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

void UserNotificationCenter::DeliverNotification(const UserNotification& message) {
    if (QGuiApplication::applicationState() == Qt::ApplicationActive &&
        !Event_ShouldPresentNotificationInForeground(message))
        return;

    // No session bus (a bare X session, a service account): the message has nowhere to go.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;

    // The program's name and its desktop entry, whose icon carries the entry's name too, so
    // desktops group the messages with the program and show its icon. Run from where it was
    // built, no theme knows that name: the icon's file stands in for it, in the icon itself
    // (some servers read nothing else) and in the image hint.
    const QString entry = QGuiApplication::desktopFileName();
    QVariantMap hints;
    if (!entry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), entry);
    QString icon = entry;
    if (const QString image = iconFileUri(entry); !image.isEmpty()) {
        hints.insert(QStringLiteral("image-path"), image);
        if (!iconThemeHas(entry)) icon = image;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << shownId_ << icon << message.Title
         << bodyOf(message) << QStringList() << hints << int(-1);
    // Sent without waiting, so a slow server never stalls a scan. The reply, when it comes,
    // names the message for the next one to replace; an error (no server) leaves nothing.
    const quint64 posted = ++posted_;
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, posted](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> id = *finished;
                if (posted == posted_ && id.isValid()) shownId_ = id.value();
            });
}

void UserNotificationCenter::notificationClosed(uint id, uint) {
    if (id == shownId_) shownId_ = 0;
}

}  // namespace platform
