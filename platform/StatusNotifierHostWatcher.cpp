/*
 * Tracks over the session bus whether the StatusNotifierWatcher reports a registered host, by
 * watching the service's owner and its host signals and by asking its property asynchronously.
 * Each question and each registration bumps question_, so an older reply arriving late is dropped;
 * setPresent calls changed_ only on a real change.
 */
#include "platform/StatusNotifierHostWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace platform {

namespace {
const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
}  // namespace

StatusNotifierHostWatcher::StatusNotifierHostWatcher(std::function<void()> changed)
    : changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is watched or asked: present() stays false and changed_ is
    // never called.
    if (!bus.isConnected()) return;
    serviceWatcher_.setConnection(bus);
    serviceWatcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    serviceWatcher_.addWatchedService(kService);
    connect(&serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // A new owner, or none, makes the old answer stale, so presence drops to false
                // first and a restarted watcher reads absent until it answers.
                setPresent(false);
                if (!newOwner.isEmpty()) ask();
            });
    // QtDBus hands bus signals only to slots named in the meta-object.
    bus.connect(kService, kPath, kInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(hostRegistered()));
    bus.connect(kService, kPath, kInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
                SLOT(hostUnregistered()));
    ask();
}

void StatusNotifierHostWatcher::hostRegistered() {
    ++question_;  // an answer still on its way is older than this
    setPresent(true);
}

// Another host may still be registered.
void StatusNotifierHostWatcher::hostUnregistered() {
    ask();
}

void StatusNotifierHostWatcher::ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Only a watcher that is running counts; none is started for the question.
    get.setAutoStartService(false);
    // For example, ask numbers its question 3, then hostRegistered makes it 4, so the reply to
    // question 3 is discarded.
    const quint64 question = ++question_;
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* finished) {
                // Freed even when the answer is stale, so no pending-call watcher outlives its
                // reply.
                finished->deleteLater();
                if (question != question_) return;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // An error reply, as when no watcher is running, counts as absent.
                setPresent(reply.isValid() && reply.value().variant().toBool());
            });
}

void StatusNotifierHostWatcher::setPresent(bool present) {
    if (present_ == present) return;
    present_ = present;
    changed_();
}

}  // namespace platform
