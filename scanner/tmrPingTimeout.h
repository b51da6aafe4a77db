#pragma once

#include "platform/Timer.h"

// Armed around each ping; when it expires, the ping is ended so that its judgement (offline)
// comes at once and the scan goes on.
class tmrPingTimeout : public platform::Timer {
public:
    using platform::Timer::Timer;

protected:
    void Event_Action() override;
};
