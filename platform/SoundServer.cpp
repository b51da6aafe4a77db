#include "platform/SoundServer.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <optional>

namespace platform::SoundServer {

namespace {
// Written by the sound library's own thread, read on the main loop.
std::atomic<State> current{State::Unknown};

struct Waiting {
    std::function<void()> action;
    QElapsedTimer since;
};
std::optional<Waiting> waiting;  // main loop only; the latest Play wins
constexpr qint64 kWaitLimitMs = 3000;

void runWaiting() {
    if (!waiting) return;
    Waiting w = std::move(*waiting);
    waiting.reset();
    if (current == State::Ready && w.since.elapsed() <= kWaitLimitMs) w.action();
}

void settle(State state) {
    State asking = State::Asking;
    if (!current.compare_exchange_strong(asking, state)) return;  // the first answer counts
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &runWaiting, Qt::QueuedConnection);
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

// Connects on the sound library's thread; the connection is kept for the process, so asking
// again is never needed.
void ask() {
    current = State::Asking;
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    pa_context* context =
        loop ? pa_context_new(pa_threaded_mainloop_get_api(loop), "TARQ Scanner") : nullptr;
    if (!context) {
        settle(State::Unavailable);
        return;
    }
    pa_context_set_state_callback(context, &onContextState, nullptr);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop) < 0)
        settle(State::Unavailable);
}
}  // namespace

State state() {
    return current;
}

void whenReady(std::function<void()> action) {
    if (current == State::Unknown) ask();
    switch (current) {
        case State::Ready:
            action();
            return;
        case State::Unavailable:
            return;
        default:
            break;
    }
    waiting = Waiting{std::move(action), {}};
    waiting->since.start();
}

}  // namespace platform::SoundServer
