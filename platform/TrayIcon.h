#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace platform {

class StatusNotifierHostWatcher;
class XEmbedTrayWatcher;

// The program's one icon on the desktop's tray and its one menu, kept for the program's life:
// trays re-sort, animate or flash an item that comes anew, and a menu that is replaced closes
// under the user's hand. The icon is made only once a tray is there (a StatusNotifierItem host or
// an XEmbed tray manager), as the toolkit picks the kind of tray once, when the first icon is
// made; the toolkit then follows that tray through restarts. The menu is updated in place, so an
// open menu stays open and shows the new entries.
class TrayIcon : public QObject {
public:
    struct Entry {
        QString title;
        bool enabled = true;
        bool separator = false;
    };

    // `chosen` is called with the index of the entry the user chose.
    explicit TrayIcon(std::function<void(int index)> chosen);
    ~TrayIcon() override;

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void setEntries(const std::vector<Entry>& entries);
    // Takes effect when control is back in the event loop, so an item taken off and replaced
    // within one event never leaves the tray.
    void setVisible(bool visible);

    QMenu* menu() const { return menu_.get(); }
    // nullptr until a tray has been there.
    QSystemTrayIcon* nativeIcon() const { return native_.get(); }
    bool trayAvailable() const;

private:
    void update();
    void makeNativeIcon();
    void keepMenuOnScreen();

    std::function<void(int)> chosen_;
    std::unique_ptr<QMenu> menu_;
    std::vector<QAction*> actions_;
    std::unique_ptr<QSystemTrayIcon> native_;
    std::unique_ptr<StatusNotifierHostWatcher> statusNotifierHost_;
    std::unique_ptr<XEmbedTrayWatcher> xembedTray_;
    QTimer updateTimer_;
    QIcon icon_;
    QString toolTip_;
    bool visible_ = false;
};

}  // namespace platform
