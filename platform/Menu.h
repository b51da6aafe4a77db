#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Menu;

class MenuItem {
public:
    const QString& Title() const { return title_; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSeparator() const { return separator_; }
    // What a click on the item does: the menu's handler is called when the item is enabled.
    void choose();

private:
    friend class Menu;
    MenuItem(Menu& menu, QString title, bool separator)
        : menu_(menu), title_(std::move(title)), separator_(separator) {}
    Menu& menu_;
    QString title_;
    bool separator_;
    bool enabled_ = true;
};

// A menu that never enables or disables items by itself. It only holds the items; the status
// item it is attached to shows it and routes the clicks.
class Menu {
public:
    using Handler = std::function<void(MenuItem&)>;

    MenuItem* Append(const QString& title);
    void AppendSeparator();
    // The first item with exactly this title, or nullptr.
    MenuItem* ItemWithTitle(const QString& title) const;
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }

private:
    friend class MenuItem;
    friend class StatusBar;
    friend class StatusItem;
    void changed();

    std::vector<std::unique_ptr<MenuItem>> items_;
    Handler handler_;
    // Told of every change once the menu is attached to a status item.
    std::function<void()> onChange_;
};

}  // namespace platform
