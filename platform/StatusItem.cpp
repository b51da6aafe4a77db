#include "platform/StatusItem.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <algorithm>

#include "platform/SpecialFolder.h"

namespace platform {

std::optional<Image> Image::LoadByName(const QString& name) {
    const auto resources = SpecialFolder::Resources();
    if (!resources) return std::nullopt;
    const FolderItem file = resources->Child(name + QStringLiteral(".png"));
    if (!file.Exists()) return std::nullopt;
    Image image;
    image.name_ = name;
    image.icon_ = QIcon(QString::fromStdString(file.path().string()));
    if (image.icon_.isNull()) return std::nullopt;
    return image;
}

bool MenuItem::Enabled() const {
    return action_->isEnabled();
}
void MenuItem::setEnabled(bool enabled) {
    action_->setEnabled(enabled);
}
void MenuItem::choose() {
    if (!separator_) action_->trigger();
}

Menu::Menu() : menu_(std::make_unique<QMenu>()) {}
Menu::~Menu() = default;

MenuItem* Menu::Append(const QString& title) {
    QAction* action = menu_->addAction(title);
    // The title is shown as it stands; an ampersand is no mnemonic here.
    action->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    items_.emplace_back(new MenuItem(title, action, false));
    MenuItem* item = items_.back().get();
    QObject::connect(action, &QAction::triggered, menu_.get(), [this, item] {
        if (handler_) handler_(*item);
    });
    return item;
}

void Menu::AppendSeparator() {
    items_.emplace_back(new MenuItem(QString(), menu_->addSeparator(), true));
}

MenuItem* Menu::ItemWithTitle(const QString& title) const {
    for (const auto& item : items_)
        if (!item->isSeparator() && item->Title() == title) return item.get();
    return nullptr;
}

StatusItem::StatusItem(Handler handler)
    : handler_(std::move(handler)), tray_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // The tray opens the context menu on a right click by itself.
                         if (reason == QSystemTrayIcon::Trigger && menu_)
                             menu_->qmenu()->popup(QCursor::pos());
                     });
}

StatusItem::~StatusItem() = default;

void StatusItem::setImage(const std::optional<Image>& image) {
    image_ = image;
    tray_->setIcon(image ? image->icon() : QIcon());
}

void StatusItem::setToolTip(const QString& text) {
    tray_->setToolTip(text);
}
QString StatusItem::toolTip() const {
    return tray_->toolTip();
}

void StatusItem::setMenu(std::unique_ptr<Menu> menu) {
    menu_ = std::move(menu);
    if (!menu_) return;
    menu_->handler_ = handler_;
    tray_->setContextMenu(menu_->qmenu());
    tray_->show();
}

StatusBar& StatusBar::SystemStatusBar() {
    static StatusBar bar;
    return bar;
}

StatusItem* StatusBar::CreateStatusItem(int /*length: the tray sizes its items*/,
                                        StatusItem::Handler handler) {
    auto* item = new StatusItem(std::move(handler));
    items_.push_back(item);
    return item;
}

void StatusBar::RemoveStatusItem(StatusItem* item) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->tray_->hide();
    item->deleteLater();
}

}  // namespace platform
