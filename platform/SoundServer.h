#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {
class SoundConnection;
}

namespace platform::SoundServer {

enum class State { Unknown, Asking, Ready, Unavailable };

// Runs the action on the main loop once the desktop's sound server has answered: at once when it
// already has, never when there is none. The first call asks the server, without waiting for its
// answer; an action still waiting after a few seconds is dropped. After a failure (no server, or
// one that went away or never answered) the next call asks again, but no sooner than the retry
// interval after the failure, so a server that starts after the program is found. A connection
// the program closes itself is no failure: the next call asks again at once.
void whenReady(std::function<void()> action);
State state();
// The connection to the server while it is ready, else nullptr. Whoever plays on it keeps it for
// as long as what they made on it lives.
std::shared_ptr<SoundConnection> connection();

constexpr std::chrono::milliseconds kRetryInterval{30000};
// For tests: a shorter interval.
void setRetryInterval(std::chrono::milliseconds interval);

}  // namespace platform::SoundServer
