/*
 * Mounts a size-limited tmpfs with mount(2) and keeps it for the object's lifetime. fill exhausts
 * the free space by appending until writes stop, and empty deletes that file again.
 */
#include "SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QDir>
#include <QFile>

SmallDisk::SmallDisk(const QString& folder, int kilobytes) : folder_(folder) {
    QDir().mkpath(folder_);
    // For kilobytes 64 this gives "size=64k,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0,
                       options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // A lazy detach, so unmounting still succeeds while the program under test holds files open
    // there.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

qint64 SmallDisk::fill(const QString& name) const {
    const QByteArray path = QFile::encodeName(folder_ + QLatin1Char('/') + name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    const QByteArray block(4096, 'x');
    qint64 total = 0;
    // Block sizes halve from 4096 down to 1, each written until write returns 0 or fails, so the
    // last free bytes smaller than a block are taken too.
    for (qsizetype size = block.size(); size > 0; size /= 2) {
        ssize_t written;
        while ((written = ::write(fd, block.constData(), size_t(size))) > 0) total += written;
    }
    ::close(fd);
    return total;
}

void SmallDisk::empty(const QString& name) const {
    QFile::remove(folder_ + QLatin1Char('/') + name);
}
