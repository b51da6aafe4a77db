#include "platform/SoundServer.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <optional>

namespace platform::SoundServer {

namespace {
// Written by the sound library's own thread, read on the main loop.
std::atomic<State> current{State::Unknown};

struct LoopDeleter {
    void operator()(pa_threaded_mainloop* loop) const { pa_threaded_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        // Disconnecting reports the end as a state change; it is no news to anyone.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// The connection to the server, with the thread the sound library runs it on. Freed on the main
// loop only, never from that thread: its thread is stopped first, so no callback runs meanwhile.
struct Connection {
    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> loop;
    std::unique_ptr<pa_context, ContextDeleter> context;

    ~Connection() {
        if (loop) pa_threaded_mainloop_stop(loop.get());
        context.reset();
    }
};
std::unique_ptr<Connection> connection;  // main loop only

struct Waiting {
    std::function<void()> action;
    QElapsedTimer since;
};
std::optional<Waiting> waiting;  // main loop only; the latest Play wins
constexpr qint64 kWaitLimitMs = 3000;

std::chrono::milliseconds retryInterval = kRetryInterval;
QElapsedTimer lastAsked;  // main loop only

void runWaiting() {
    if (!waiting) return;
    Waiting w = std::move(*waiting);
    waiting.reset();
    if (current == State::Ready && w.since.elapsed() <= kWaitLimitMs) w.action();
}

// On the main loop: a failed connection goes at once; what waits for it is dropped.
void settled() {
    if (current == State::Unavailable) connection.reset();
    runWaiting();
}

void settle(State state) {
    State previous = current;
    // The first answer counts; a ready server that goes away later is a failure too.
    if (previous == State::Unavailable || previous == state ||
        !current.compare_exchange_strong(previous, state))
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &settled, Qt::QueuedConnection);
}

void onContextState(pa_context* context, void*) {
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            settle(State::Ready);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            settle(State::Unavailable);
            break;
        default:
            break;
    }
}

// Connects on the sound library's thread; a connection that answers is kept for the process.
void ask() {
    connection.reset();
    current = State::Asking;
    lastAsked.start();
    auto attempt = std::make_unique<Connection>();
    attempt->loop.reset(pa_threaded_mainloop_new());
    if (attempt->loop)
        attempt->context.reset(
            pa_context_new(pa_threaded_mainloop_get_api(attempt->loop.get()),
                           QCoreApplication::applicationName().toUtf8().constData()));
    if (!attempt->context) {
        current = State::Unavailable;
        return;
    }
    pa_context_set_state_callback(attempt->context.get(), &onContextState, nullptr);
    if (pa_context_connect(attempt->context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(attempt->loop.get()) < 0) {
        current = State::Unavailable;
        return;
    }
    connection = std::move(attempt);
}

bool mayAskAgain() {
    return !lastAsked.isValid() || lastAsked.elapsed() >= retryInterval.count();
}
}  // namespace

State state() {
    return current;
}

void setRetryInterval(std::chrono::milliseconds interval) {
    retryInterval = interval;
}

void whenReady(std::function<void()> action) {
    switch (current) {
        case State::Ready:
            action();
            return;
        case State::Unknown:
            ask();
            break;
        case State::Unavailable:
        case State::Asking:
            // A server that never answers counts as failed once the interval is over.
            if (!mayAskAgain()) {
                if (current == State::Unavailable) return;
                break;
            }
            ask();
            break;
    }
    if (current == State::Unavailable) return;
    waiting = Waiting{std::move(action), {}};
    waiting->since.start();
}

}  // namespace platform::SoundServer
