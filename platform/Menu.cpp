#include "platform/Menu.h"

namespace platform {

void MenuItem::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    menu_.changed();
}

void MenuItem::choose() {
    if (separator_ || !enabled_ || !menu_.handler_) return;
    // The handler may replace the status item this menu belongs to; it gets its own copy.
    const Menu::Handler handler = menu_.handler_;
    handler(*this);
}

MenuItem* Menu::Append(const QString& title) {
    items_.emplace_back(new MenuItem(*this, title, false));
    changed();
    return items_.back().get();
}

void Menu::AppendSeparator() {
    items_.emplace_back(new MenuItem(*this, QString(), true));
    changed();
}

MenuItem* Menu::ItemWithTitle(const QString& title) const {
    for (const auto& item : items_)
        if (!item->isSeparator() && item->Title() == title) return item.get();
    return nullptr;
}

void Menu::changed() {
    if (onChange_) onChange_();
}

}  // namespace platform
