/*
 * Points descriptor 2 at a truncated file, keeping a duplicate of the old one for finish to
 * restore.
 */
#include "StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

#include "TestHome.h"

StderrCapture::StderrCapture(const QString& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(qPrintable(path), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
}

QByteArray StderrCapture::finish() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        // Marks it restored, so the destructor's second call to finish only rereads the file.
        saved_ = -1;
    }
    return readFile(path_);
}
