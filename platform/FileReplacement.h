#pragma once

#include <QByteArrayView>
#include <filesystem>
#include <memory>

namespace platform {

// New content for a file, written to a temporary file beside it and put in its place whole by
// Commit. A reader sees the old file or the new one, never a part of either, and a write that
// fails (a full disk, a size limit) leaves the old file as it was. Made by
// FolderItem::CreateReplacement.
class FileReplacement {
public:
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends the bytes. False once any write has failed; later writes are skipped.
    bool Write(QByteArrayView bytes);
    // Flushes the new content to disk and renames it over the file. False when anything failed;
    // the temporary file is then removed and the old file stays.
    bool Commit();

private:
    friend class FolderItem;
    static std::unique_ptr<FileReplacement> create(const std::filesystem::path& target);
    FileReplacement(std::filesystem::path target, std::filesystem::path temporary, int fd);
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_;
    bool failed_ = false;
};

}  // namespace platform
