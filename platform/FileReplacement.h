#pragma once

#include <QByteArrayView>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

// New content for a file, written to a temporary file beside it and put in its place whole by
// Commit. A reader sees the old file or the new one, never a part of either, and a write that
// fails (a full disk, a size limit) leaves the old file as it was. A symbolic link (a chain of
// them, a relative one, one whose file is not made yet) stays: the file it names is replaced.
// The temporary file, `.NAME.PID-N.new` beside that file, never has wider permissions than the
// old file. Made by FolderItem::CreateReplacement.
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

    // Removes the temporary files that processes no longer running left beside the file `path`
    // replaces (a crash during a write). Temporary files of running processes and every other
    // file stay.
    static void removeLeftovers(const std::filesystem::path& path);

    // Called with each temporary file as soon as it exists, before anything is written to it:
    // lets tests see the permissions it is made with.
    static inline std::function<void(const std::filesystem::path&)> onTemporaryCreated;

private:
    friend class FolderItem;
    static std::unique_ptr<FileReplacement> create(const std::filesystem::path& path);
    FileReplacement(std::filesystem::path target, std::filesystem::path temporary, int fd);
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_;
    bool failed_ = false;
};

}  // namespace platform
