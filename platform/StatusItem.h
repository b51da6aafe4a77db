#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Image.h"
#include "platform/Menu.h"

namespace platform {

class StatusBar;
class TrayIcon;

// One item on the desktop's tray: an image, a tool tip and a menu. A left or a right click opens
// its menu; a choice calls the item's handler.
class StatusItem : public QObject {
public:
    using Handler = Menu::Handler;

    void setTitle(const QString& title) { title_ = title; }
    // Trays highlight their items on their own.
    void setHighlightMode(bool) {}
    void setImage(const std::optional<Image>& image);
    void setToolTip(const QString& text);
    // The menu's items reach the handler when chosen.
    void setMenu(std::unique_ptr<Menu> menu);

    const QString& title() const { return title_; }
    QString imageName() const { return image_ ? image_->name() : QString(); }
    const QString& toolTip() const { return toolTip_; }
    Menu* menu() const { return menu_.get(); }

private:
    friend class StatusBar;
    StatusItem(StatusBar& bar, Handler handler);
    ~StatusItem() override;

    StatusBar& bar_;
    Handler handler_;
    QString title_;
    std::optional<Image> image_;
    QString toolTip_;
    std::unique_ptr<Menu> menu_;
};

// The desktop's tray. It shows one icon for the program's life, whose image, tool tip and menu
// are those of the item made last that is still on the bar: an item made after the previous one
// was removed takes the icon over, so replacing the item changes the icon in place. The icon
// shows as soon as a tray is there.
class StatusBar {
public:
    static StatusBar& SystemStatusBar();
    StatusItem* CreateStatusItem(int length, StatusItem::Handler handler);
    // Takes the item off the bar; it is freed when control is back in the event loop, so a
    // handler may remove the item whose menu called it. The icon leaves the tray then unless
    // another item has taken it over.
    void RemoveStatusItem(StatusItem* item);
    const std::vector<StatusItem*>& items() const { return items_; }
    // The tray's icon and menu.
    TrayIcon& tray();

private:
    friend class StatusItem;
    bool isCurrent(const StatusItem* item) const;
    void showImage(const StatusItem& item);
    void showToolTip(const StatusItem& item);
    void showMenu(const StatusItem& item);
    void choose(int index);

    std::vector<StatusItem*> items_;
    // Made with the first item and kept to the end of the process.
    TrayIcon* tray_ = nullptr;
};

}  // namespace platform
