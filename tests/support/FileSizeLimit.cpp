/*
 * Lowers this process's RLIMIT_FSIZE, keeping the hard limit so the old soft limit can be set
 * back, with SIGXFSZ ignored; the destructor restores the saved limit and handler, while lift
 * restores only the limit. The static functions limit a child or another process instead.
 */
#include "FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    sigaction(SIGXFSZ, &oldAction_, nullptr);
}

void FileSizeLimit::lift() {
    setrlimit(RLIMIT_FSIZE, &old_);
}

void FileSizeLimit::applyInChild(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    const rlimit limit{bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool FileSizeLimit::setFor(pid_t pid, rlim_t bytes) {
    const rlimit limit{bytes, RLIM_INFINITY};
    return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}
