#include "platform/TrayIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include "platform/StatusNotifierHostWatcher.h"
#include "platform/XEmbedTrayWatcher.h"

namespace platform {

TrayIcon::TrayIcon(std::function<void(int)> chosen)
    : chosen_(std::move(chosen)), menu_(std::make_unique<QMenu>()) {
    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(0);
    connect(&updateTimer_, &QTimer::timeout, this, &TrayIcon::update);
    // The loop may end before a hide queued at quit: the item leaves the tray all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TrayIcon::update);

    // Only X11 has XEmbed trays, and only desktop platforms have trays at all.
    const QString platform = QGuiApplication::platformName();
    const auto changed = [this] { updateTimer_.start(); };
    if (platform == QStringLiteral("xcb"))
        // The toolkit gives no geometry for an icon it has not docked.
        xembedTray_ = std::make_unique<XEmbedTrayWatcher>(
            changed, [this] { return native_ && native_->geometry().isValid(); });
    if (platform == QStringLiteral("xcb") || platform.startsWith(QStringLiteral("wayland")))
        statusNotifierHost_ = std::make_unique<StatusNotifierHostWatcher>(changed);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::trayAvailable() const {
    return (statusNotifierHost_ && statusNotifierHost_->present()) ||
           (xembedTray_ && xembedTray_->present());
}

void TrayIcon::setIcon(const QIcon& icon) {
    if (icon.cacheKey() == icon_.cacheKey()) return;
    icon_ = icon;
    if (native_) native_->setIcon(icon_);
}

void TrayIcon::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    if (native_) native_->setToolTip(toolTip_);
}

void TrayIcon::setEntries(const std::vector<Entry>& entries) {
    while (actions_.size() > entries.size()) {
        // The action may be the one whose choice led here.
        menu_->removeAction(actions_.back());
        actions_.back()->deleteLater();
        actions_.pop_back();
    }
    while (actions_.size() < entries.size()) {
        QAction* action = menu_->addAction(QString());
        const int index = int(actions_.size());
        connect(action, &QAction::triggered, this, [this, index] { chosen_(index); });
        actions_.push_back(action);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        QAction* action = actions_[i];
        action->setSeparator(entries[i].separator);
        if (entries[i].separator) continue;
        // The title is shown as it stands; an ampersand is no mnemonic here.
        action->setText(QString(entries[i].title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(entries[i].enabled);
    }
    if (menu_->isVisible()) keepMenuOnScreen();
}

// An open menu grows with a longer entry to the right or downwards; near the screen's edge it
// then moves back, so every entry stays whole in view.
void TrayIcon::keepMenuOnScreen() {
    menu_->adjustSize();
    const QScreen* screen = menu_->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = menu_->geometry();
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.topLeft() != menu_->pos()) menu_->move(frame.topLeft());
}

void TrayIcon::setVisible(bool visible) {
    visible_ = visible;
    updateTimer_.start();
}

void TrayIcon::update() {
    if (!visible_) {
        if (native_) native_->hide();
        return;
    }
    if (!native_ && trayAvailable()) makeNativeIcon();
    if (native_ && !native_->isVisible()) native_->show();
}

void TrayIcon::makeNativeIcon() {
    native_ = std::make_unique<QSystemTrayIcon>();
    native_->setIcon(icon_);
    native_->setToolTip(toolTip_);
    native_->setContextMenu(menu_.get());
    connect(native_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The tray opens the menu on a right click by itself; a left click does too.
                if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
            });
}

}  // namespace platform
