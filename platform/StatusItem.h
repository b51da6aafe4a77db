#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace platform {

// A named picture from the program's resources ("menuImage" is resources/menuImage.png).
class Image {
public:
    static std::optional<Image> LoadByName(const QString& name);
    const QString& name() const { return name_; }
    const QIcon& icon() const { return icon_; }

private:
    QString name_;
    QIcon icon_;
};

class MenuItem {
public:
    const QString& Title() const { return title_; }
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool isSeparator() const { return separator_; }
    // What a click on the item does: the item's menu handler is called when it is enabled.
    void choose();

private:
    friend class Menu;
    MenuItem(QString title, QAction* action, bool separator)
        : title_(std::move(title)), action_(action), separator_(separator) {}
    QString title_;
    QAction* action_;
    bool separator_;
};

// A menu that never enables or disables items by itself.
class Menu {
public:
    Menu();
    ~Menu();
    MenuItem* Append(const QString& title);
    void AppendSeparator();
    // The first item with exactly this title, or nullptr.
    MenuItem* ItemWithTitle(const QString& title) const;
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    QMenu* qmenu() const { return menu_.get(); }

private:
    friend class StatusItem;
    std::unique_ptr<QMenu> menu_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::function<void(MenuItem&)> handler_;
};

// One item on the desktop's tray. A left or a right click opens its menu.
class StatusItem : public QObject {
public:
    using Handler = std::function<void(MenuItem&)>;

    void setTitle(const QString& title) { title_ = title; }
    // Trays highlight their items on their own.
    void setHighlightMode(bool) {}
    void setImage(const std::optional<Image>& image);
    void setToolTip(const QString& text);
    // Items present when the menu is attached reach the handler when chosen.
    void setMenu(std::unique_ptr<Menu> menu);

    const QString& title() const { return title_; }
    QString imageName() const { return image_ ? image_->name() : QString(); }
    QString toolTip() const;
    Menu* menu() const { return menu_.get(); }

private:
    friend class StatusBar;
    explicit StatusItem(Handler handler);
    ~StatusItem() override;

    Handler handler_;
    QString title_;
    std::optional<Image> image_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<Menu> menu_;
};

// The desktop's tray. Items are shown as soon as a tray is there.
class StatusBar {
public:
    static StatusBar& SystemStatusBar();
    StatusItem* CreateStatusItem(int length, StatusItem::Handler handler);
    // Takes the item off the tray at once; it is freed when control is back in the event loop,
    // so a handler may remove the item whose menu called it.
    void RemoveStatusItem(StatusItem* item);
    const std::vector<StatusItem*>& items() const { return items_; }

private:
    std::vector<StatusItem*> items_;
};

}  // namespace platform
