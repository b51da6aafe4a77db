/*
 * Gives a path a set of file operations: existence, times, link resolution, reading, replacing,
 * deleting and renaming. The filesystem queries pass an error_code, so failures come back as false
 * or nothing rather than as exceptions. Writes never edit a file in place: ReplaceWithBytes and
 * CreateTextFile both go through CreateReplacement, whose FileReplacement writes beside the file
 * and renames over it on commit. FileBehindLinks decides which file a chain of links stands for,
 * both for Delete here and for FileReplacement.
 */
#include "platform/FolderItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "platform/FileReplacement.h"
#include "platform/TextStreams.h"

namespace fs = std::filesystem;

namespace platform {

FolderItem FolderItem::Child(const QString& name) const {
    return FolderItem(path_ / fs::path(name.toStdString()));
}

bool FolderItem::Exists() const {
    std::error_code ec;
    return fs::exists(path_, ec);
}

std::optional<FolderItem> FolderItem::FileBehindLinks() const {
    // As many links in a row as the kernel follows before it gives up (ELOOP).
    constexpr int kMaxLinks = 40;
    fs::path current = path_;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st;
        // A path that lstat cannot read, such as one not made yet, ends the walk there, so a
        // dangling link yields the file it names.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return FolderItem(current);
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) return std::nullopt;
        // A relative target counts from the link's own folder: a link /a/l naming "b/f" leads to
        // /a/b/f.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    // After 41 links have been followed without reaching a non-link, the chain is taken as a loop.
    return std::nullopt;
}

bool FolderItem::Delete() const {
    const auto file = FileBehindLinks();
    std::error_code ec;
    // fs::remove deletes the final file, not the link, and gives false when that file is missing.
    return file && fs::remove(file->path(), ec);
}

std::optional<fs::file_time_type> FolderItem::ModificationTime() const {
    std::error_code ec;
    const auto time = fs::last_write_time(path_, ec);
    if (ec) return std::nullopt;
    return time;
}

Date FolderItem::ModificationDate() const {
    const auto time = ModificationTime();
    // An invalid QDateTime stands for a time that could not be read.
    if (!time) return Date(QDateTime());
    // The file clock's epoch may differ from the system clock's, so the time is converted before
    // milliseconds are counted.
    const auto system = std::chrono::file_clock::to_sys(*time);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
    return Date(QDateTime::fromMSecsSinceEpoch(ms));
}

// Only regular files are opened for reading: opening a pipe or a device left under one of the
// program's names would wait for a writer that never comes.
bool FolderItem::isRegularFile() const {
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}

std::unique_ptr<BinaryStream> FolderItem::OpenAsBinaryFile() const {
    if (!isRegularFile()) return nullptr;
    auto file = std::make_unique<QFile>(QString::fromStdString(path_.string()));
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return std::make_unique<BinaryStream>(std::move(file));
}

std::unique_ptr<FileReplacement> FolderItem::CreateReplacement() const {
    return FileReplacement::create(path_);
}

void FolderItem::RemoveStaleReplacements() const {
    FileReplacement::removeLeftovers(path_);
}

bool FolderItem::ReplaceWithBytes(const QByteArray& bytes) const {
    auto file = CreateReplacement();
    // When Write fails, Commit is skipped, and the replacement's destructor removes the temporary
    // file.
    return file && file->Write(bytes) && file->Commit();
}

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const {
    if (!isRegularFile()) return nullptr;
    return TextInputStream::open(QString::fromStdString(path_.string()));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const {
    auto file = CreateReplacement();
    if (!file) return nullptr;
    return std::make_unique<TextOutputStream>(std::move(file));
}

bool FolderItem::Rename(const QString& newName) const {
    // The new name is placed in the same folder as the current path.
    const fs::path target = path_.parent_path() / fs::path(newName.toStdString());
    // renameat2(RENAME_NOREPLACE) refuses to replace an existing target in one step.
    return ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace platform
