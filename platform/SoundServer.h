#pragma once

#include <chrono>
#include <functional>

namespace platform::SoundServer {

enum class State { Unknown, Asking, Ready, Unavailable };

// Runs the action on the main loop once the desktop's sound server has answered: at once when it
// already has, never when there is none. The first call asks the server, without waiting for its
// answer; an action still waiting after a few seconds is dropped. After a failure (no server, or
// one that went away or never answered) the next call asks again, but no sooner than the retry
// interval after the failure, so a server that starts after the program is found. Qt Multimedia
// connects to the server synchronously on first use, so it is only touched once the server is
// known to answer.
void whenReady(std::function<void()> action);
State state();

constexpr std::chrono::milliseconds kRetryInterval{30000};
// For tests: a shorter interval.
void setRetryInterval(std::chrono::milliseconds interval);

}  // namespace platform::SoundServer
