#include "platform/SoundServer.h"

#include <pulse/context.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <optional>

#include "platform/SoundConnection.h"

namespace platform::SoundServer {

namespace {
// Written by the sound library's own thread, read on the main loop.
std::atomic<State> current{State::Unknown};

// The connection to the server; what plays on it shares it, so it outlives their streams.
std::shared_ptr<SoundConnection> held;  // main loop only

struct Waiting {
    std::function<void()> action;
    QElapsedTimer since;
};
std::optional<Waiting> waiting;  // main loop only; the latest Play wins
constexpr qint64 kWaitLimitMs = 3000;

std::chrono::milliseconds retryInterval = kRetryInterval;
QElapsedTimer lastAsked;  // main loop only

void runWaiting() {
    // Still asking: the answer of a connection closed meanwhile is no answer to this one.
    if (!waiting || current == State::Asking) return;
    Waiting w = std::move(*waiting);
    waiting.reset();
    if (current == State::Ready && w.since.elapsed() <= kWaitLimitMs) w.action();
}

// On the main loop: a failed or closed connection goes at once; what waits for it is dropped.
void settled() {
    if (current == State::Unavailable || current == State::Unknown) held.reset();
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
            settle(State::Unavailable);
            break;
        case PA_CONTEXT_TERMINATED:
            // Closed by the program, not lost: the next call asks again at once.
            settle(State::Unknown);
            break;
        default:
            break;
    }
}

// Connects on the sound library's thread; a connection that answers is kept for the process.
void ask() {
    held.reset();
    current = State::Asking;
    lastAsked.start();
    held = SoundConnection::connect(QCoreApplication::applicationName().toUtf8().constData(),
                                    &onContextState);
    if (!held) current = State::Unavailable;
}

bool mayAskAgain() {
    return !lastAsked.isValid() || lastAsked.elapsed() >= retryInterval.count();
}
}  // namespace

State state() {
    return current;
}

std::shared_ptr<SoundConnection> connection() {
    return current == State::Ready ? held : nullptr;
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
