#include "platform/StatusItem.h"

#include <algorithm>

#include "platform/TrayIcon.h"

namespace platform {

StatusItem::StatusItem(StatusBar& bar, Handler handler) : bar_(bar), handler_(std::move(handler)) {}

StatusItem::~StatusItem() = default;

void StatusItem::setImage(const std::optional<Image>& image) {
    image_ = image;
    if (bar_.isCurrent(this)) bar_.showImage(*this);
}

void StatusItem::setToolTip(const QString& text) {
    toolTip_ = text;
    if (bar_.isCurrent(this)) bar_.showToolTip(*this);
}

void StatusItem::setMenu(std::unique_ptr<Menu> menu) {
    menu_ = std::move(menu);
    if (menu_) {
        menu_->handler_ = handler_;
        menu_->onChange_ = [this] {
            if (bar_.isCurrent(this)) bar_.showMenu(*this);
        };
    }
    if (bar_.isCurrent(this)) bar_.showMenu(*this);
}

StatusBar& StatusBar::SystemStatusBar() {
    // Never destroyed, like the tray it keeps: the items on it live to the end of the process.
    static auto* bar = new StatusBar;
    return *bar;
}

TrayIcon& StatusBar::tray() {
    // Never freed: the toolkit is gone before static objects are destroyed.
    if (!tray_) tray_ = new TrayIcon([this](int index) { choose(index); });
    return *tray_;
}

StatusItem* StatusBar::CreateStatusItem(int /*length: the tray sizes its items*/,
                                        StatusItem::Handler handler) {
    auto* item = new StatusItem(*this, std::move(handler));
    items_.push_back(item);
    // The new item takes over what the icon shows as it is given its image, tool tip and menu.
    tray().setVisible(true);
    return item;
}

void StatusBar::RemoveStatusItem(StatusItem* item) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    const bool wasCurrent = isCurrent(item);
    items_.erase(it);
    if (item->menu_) item->menu_->onChange_ = nullptr;
    item->deleteLater();
    if (items_.empty()) {
        tray().setVisible(false);
    } else if (wasCurrent) {
        showImage(*items_.back());
        showToolTip(*items_.back());
        showMenu(*items_.back());
    }
}

bool StatusBar::isCurrent(const StatusItem* item) const {
    return !items_.empty() && items_.back() == item;
}

void StatusBar::showImage(const StatusItem& item) {
    tray().setIcon(item.image_ ? item.image_->icon() : QIcon());
}

void StatusBar::showToolTip(const StatusItem& item) {
    tray().setToolTip(item.toolTip_);
}

void StatusBar::showMenu(const StatusItem& item) {
    std::vector<TrayIcon::Entry> entries;
    if (item.menu_)
        for (const auto& menuItem : item.menu_->items())
            entries.push_back({menuItem->Title(), menuItem->Enabled(), menuItem->isSeparator()});
    tray().setEntries(entries);
}

// A click reaches the item the menu shows now, whichever item it was opened for.
void StatusBar::choose(int index) {
    if (items_.empty() || !items_.back()->menu_) return;
    const auto& menuItems = items_.back()->menu_->items();
    if (index < int(menuItems.size())) menuItems[size_t(index)]->choose();
}

}  // namespace platform
