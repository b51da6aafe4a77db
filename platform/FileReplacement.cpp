#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FolderItem.h"

namespace fs = std::filesystem;

namespace platform {

namespace {
const std::string_view kSuffix = ".new";

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::optional<fs::path> replacedFile(const fs::path& path) {
    const auto file = FolderItem(path).FileBehindLinks();
    if (!file) return std::nullopt;
    return file->path();
}

// A name a file can be given in its folder (not "", "." or "..").
bool isFileName(const fs::path& name) {
    return !name.empty() && name != "." && name != "..";
}

std::string temporaryPrefix(const fs::path& target) {
    // Appended bit by bit: "." + name trips a false warning of GCC 12 (-Wrestrict).
    std::string prefix = ".";
    prefix.append(target.filename().string()).append(".");
    return prefix;
}

// The process that made a temporary file named `name` for `target`: the PID of
// `.NAME.PID-N.new`. Nothing when the name is not of that form.
std::optional<pid_t> writerOf(std::string_view name, const std::string& prefix) {
    // The prefix and the suffix may overlap at a dot (".NAME.new", which other tools leave).
    if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kSuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return std::nullopt;
    auto allDigits = [](std::string_view digits) {
        return digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!allDigits(name.substr(0, dash)) || !allDigits(name.substr(dash + 1))) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}
}  // namespace

std::unique_ptr<FileReplacement> FileReplacement::create(const fs::path& path) {
    static std::atomic<unsigned> serial{0};
    const std::optional<fs::path> target = replacedFile(path);
    if (!target || !isFileName(target->filename())) return nullptr;

    // The new file keeps the permissions the old one had, from its first moment: made with
    // them (the umask may narrow them), then given them exactly. A new file gets the default.
    struct stat old;
    const bool replacing = ::stat(target->c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacing ? (old.st_mode & 0777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temporary =
            folderOf(*target) / (temporaryPrefix(*target) + std::to_string(::getpid()) + "-" +
                                 std::to_string(++serial) + std::string(kSuffix));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        if (onTemporaryCreated) onTemporaryCreated(temporary);
        if (replacing) ::fchmod(fd, old.st_mode & 07777);
        return std::unique_ptr<FileReplacement>(new FileReplacement(*target, temporary, fd));
    }
    return nullptr;
}

void FileReplacement::removeLeftovers(const fs::path& path) {
    const std::optional<fs::path> target = replacedFile(path);
    if (!target || !isFileName(target->filename())) return;
    const std::string prefix = temporaryPrefix(*target);
    std::error_code ec;
    for (fs::directory_iterator entry(folderOf(*target), ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        const std::optional<pid_t> writer = writerOf(name, prefix);
        if (!writer) continue;
        // Only a regular file of a process that is gone; one of a running process (or of one
        // this user may not signal) is still being written.
        std::error_code typeError;
        if (entry->symlink_status(typeError).type() != fs::file_type::regular) continue;
        if (::kill(*writer, 0) == -1 && errno == ESRCH) ::unlink(entry->path().c_str());
    }
}

FileReplacement::FileReplacement(fs::path target, fs::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

FileReplacement::~FileReplacement() {
    abandon();
}

bool FileReplacement::Write(QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (!failed_ && left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        data += written;
        left -= written;
    }
    return !failed_;
}

bool FileReplacement::Commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        abandon();
        return false;
    }
    temporary_.clear();
    // The rename reaches the disk with the folder's own entry.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void FileReplacement::abandon() {
    failed_ = true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace platform
