#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "platform/FolderItem.h"

namespace platform {

// The user's login items: the desktop entries of $XDG_CONFIG_HOME/autostart, which a desktop
// session starts at login. A new object lists them in file-name order; an entry the desktop
// switched off (Hidden=true, X-GNOME-Autostart-enabled=false) is none.
class LoginItems {
public:
    LoginItems();

    int Count() const { return static_cast<int>(items_.size()); }
    // The item's Name= entry; empty when it has none or the index is out of range.
    QString DisplayName(int index) const;
    // Deletes the item's file; whether it went.
    bool Remove(int index);
    // Makes `program` a login item: writes tarq-scanner.desktop, creating the folder, and
    // replaces the one written before. Whether it was written.
    bool AddFile(const FolderItem& program);

    // The Exec= value that starts exactly `program`, with no arguments and no field codes.
    static QString execValue(const std::filesystem::path& program);

private:
    struct Item {
        std::filesystem::path file;
        QString name;
    };
    void load();

    std::vector<Item> items_;
};

}  // namespace platform
