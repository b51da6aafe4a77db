#pragma once

#include <memory>

struct pa_context;
struct pa_threaded_mainloop;

namespace platform {

// A libpulse context on a threaded main loop of its own. Its callbacks run on that loop's thread
// with the loop's lock held; any other thread holds the lock (lock/unlock, so std::lock_guard
// serves) around every call on the context or on what was made from it. Freed on the main loop
// only, never from its own thread: the thread is stopped first, so no callback runs meanwhile.
class SoundConnection {
public:
    using StateCallback = void (*)(pa_context*, void*);

    // Starts connecting to the desktop's server without waiting for it; the callback hears how
    // it goes, on the loop's thread. nullptr when not even the attempt can start.
    static std::shared_ptr<SoundConnection> connect(const char* name, StateCallback onState);

    SoundConnection(const SoundConnection&) = delete;
    SoundConnection& operator=(const SoundConnection&) = delete;
    ~SoundConnection();

    pa_context* context() const { return context_.get(); }
    void lock();
    void unlock();

private:
    SoundConnection() = default;

    struct LoopDeleter {
        void operator()(pa_threaded_mainloop* loop) const;
    };
    struct ContextDeleter {
        void operator()(pa_context* context) const;
    };
    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> loop_;
    std::unique_ptr<pa_context, ContextDeleter> context_;
    bool running_ = false;
};

}  // namespace platform
