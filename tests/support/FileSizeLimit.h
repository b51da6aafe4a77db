#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <csignal>

// Writes that would make a file larger than the limit fail with EFBIG, as writes on a full disk
// fail, without root: RLIMIT_FSIZE with SIGXFSZ ignored (else the kernel would end the process).
// The object limits the test's own process until it goes or is lifted; each test case runs in
// a process of its own.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Space returns.
    void lift();

    // For a child process, between fork and exec (ScannerProcess::Options::inChild).
    static void applyInChild(rlim_t bytes);
    // Changes a running process's limit from outside; RLIM_INFINITY lifts it.
    static bool setFor(pid_t pid, rlim_t bytes);

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
};
