/*
 * Builds a libpulse threaded main loop and a context on its API, then starts the connection and
 * the loop's thread. Teardown stops that thread before the context is disconnected and freed, and
 * lock and unlock wrap the loop's own lock.
 */
#include "platform/SoundConnection.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

namespace platform {

void SoundConnection::LoopDeleter::operator()(pa_threaded_mainloop* loop) const {
    pa_threaded_mainloop_free(loop);
}

void SoundConnection::ContextDeleter::operator()(pa_context* context) const {
    // Disconnecting reports the end as a state change; it is no news to anyone.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

std::shared_ptr<SoundConnection> SoundConnection::connect(const char* name, StateCallback onState) {
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<SoundConnection> connection(new SoundConnection);
    connection->loop_.reset(pa_threaded_mainloop_new());
    if (!connection->loop_) return nullptr;
    connection->context_.reset(
        pa_context_new(pa_threaded_mainloop_get_api(connection->loop_.get()), name));
    if (!connection->context_) return nullptr;
    pa_context_set_state_callback(connection->context(), onState, nullptr);
    // On failure the deleters free what was made, and running_ stays false, so the destructor
    // stops no thread.
    if (pa_context_connect(connection->context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(connection->loop_.get()) < 0)
        return nullptr;
    connection->running_ = true;
    return connection;
}

SoundConnection::~SoundConnection() {
    // The thread stops first, so no callback runs while the context is disconnected; the context
    // then goes before the loop it was made on.
    if (running_) pa_threaded_mainloop_stop(loop_.get());
    context_.reset();
}

void SoundConnection::lock() {
    pa_threaded_mainloop_lock(loop_.get());
}

void SoundConnection::unlock() {
    pa_threaded_mainloop_unlock(loop_.get());
}

}  // namespace platform
