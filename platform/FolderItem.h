#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/BinaryStream.h"
#include "platform/Date.h"

namespace platform {

class FileReplacement;
class TextInputStream;
class TextOutputStream;

// A reference to a file or folder, which need not exist.
class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(std::filesystem::path path) : path_(std::move(path)) {}

    FolderItem Child(const QString& name) const;
    const std::filesystem::path& path() const { return path_; }

    bool Exists() const;
    // The file itself when it is no symbolic link, else the file the link names, followed link
    // by link (a relative link counts from its own folder); that file need not exist. Nothing
    // when the links loop or cannot be read.
    std::optional<FolderItem> FileBehindLinks() const;
    // Deletes the file; a symbolic link stays and the file it names goes. False when nothing
    // was deleted.
    bool Delete() const;
    std::optional<std::filesystem::file_time_type> ModificationTime() const;
    Date ModificationDate() const;

    // The file, read only, from its first byte; nullptr when it cannot be opened or is no
    // regular file.
    std::unique_ptr<BinaryStream> OpenAsBinaryFile() const;
    // New content for this file, put in its place whole when committed (see FileReplacement);
    // nullptr when no file can be made beside it.
    std::unique_ptr<FileReplacement> CreateReplacement() const;
    // Removes the temporary files that replacements of this file left in processes that died
    // during the write.
    void RemoveStaleReplacements() const;
    // Replaces the file whole with these bytes. False when that failed; the old file then
    // stays as it was.
    bool ReplaceWithBytes(const QByteArray& bytes) const;

    std::unique_ptr<TextInputStream> OpenAsTextFile() const;
    // A stream whose text replaces the file whole when it is closed; nullptr when no file can
    // be made beside it.
    std::unique_ptr<TextOutputStream> CreateTextFile() const;

    // Renames within the folder; never overwrites an existing file. False when it did not happen.
    bool Rename(const QString& newName) const;

private:
    bool isRegularFile() const;

    std::filesystem::path path_;
};

}  // namespace platform
