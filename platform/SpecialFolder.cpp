/*
 * Finds the user's home, configuration and resource folders from Qt's home and program folders and
 * the environment, each returned as a FolderItem.
 */
#include "platform/SpecialFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace fs = std::filesystem;

namespace platform::SpecialFolder {

FolderItem UserHome() {
    return FolderItem(fs::path(QDir::homePath().toStdString()));
}

FolderItem Preferences() {
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // The XDG rule: a relative value is invalid and ignored.
    fs::path folder = (!xdg.isEmpty() && xdg.startsWith('/')) ? fs::path(xdg.toStdString())
                                                              : UserHome().path() / ".config";
    std::error_code ec;
    // Failure goes into ec, so nothing is thrown and the path is returned even when it could not
    // be made.
    fs::create_directories(folder, ec);
    return FolderItem(folder);
}

std::optional<FolderItem> Resources() {
    const fs::path programDir = QCoreApplication::applicationDirPath().toStdString();
    // Tried in order and the first existing folder wins: a program in /x/bin checks
    // /x/bin/resources, then /x/resources, then /x/share/tarq-scanner.
    for (const fs::path& candidate :
         {programDir / "resources", programDir.parent_path() / "resources",
          programDir.parent_path() / "share" / "tarq-scanner", fs::path(TARQ_INSTALL_DATADIR)}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return FolderItem(candidate);
    }
    return std::nullopt;
}

}  // namespace platform::SpecialFolder
