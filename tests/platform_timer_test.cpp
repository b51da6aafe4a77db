/*
 * Drives platform::Timer through its three modes with a subclass that counts how often the timer
 * raises Event_Action. Each test polls that count with waitUntil up to a limit in milliseconds, so
 * a test can check that an action never came as well as that one did.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/Timer.h"
#include "support/TestHome.h"

namespace {
class CountingTimer : public platform::Timer {
public:
    int actions = 0;

protected:
    // Event_Action is where the timer delivers each firing, so counting here shows how many times
    // it fired.
    void Event_Action() override { ++actions; }
};
}  // namespace

// In ModeOff, neither Reset nor a new period may start the timer; 100 ms is twenty times the 5 ms
// period.
TEST(Timer, ModeOffNeverFiresWhateverPeriodOrResetDo) {
    CountingTimer timer;
    timer.setPeriod(5);
    timer.setMode(platform::Timer::ModeOff);
    timer.Reset();
    timer.setPeriod(3);
    EXPECT_FALSE(waitUntil([&] { return timer.actions > 0; }, 100));
}

// A single shot fires once and then reports ModeOff on its own; the 60 ms check spans twelve
// periods.
TEST(Timer, SingleShotFiresOnceThenTurnsOff) {
    CountingTimer timer;
    timer.setPeriod(5);
    timer.setMode(platform::Timer::ModeSingle);
    ASSERT_TRUE(waitUntil([&] { return timer.actions == 1; }, 1000));
    EXPECT_FALSE(waitUntil([&] { return timer.actions > 1; }, 60));
    EXPECT_EQ(timer.Mode(), platform::Timer::ModeOff);
}

TEST(Timer, RepeatingFiresEveryPeriod) {
    CountingTimer timer;
    timer.setPeriod(5);
    timer.setMode(platform::Timer::ModeMultiple);
    EXPECT_TRUE(waitUntil([&] { return timer.actions >= 3; }, 1000));
}

// The first 300 ms run up 300 of the 400 ms period. If Reset did not restart the count, switching
// back to ModeMultiple could fire about 100 ms later. The check needs at least 390 ms, 10 ms short
// of the full period.
TEST(Timer, ResetThenRepeatingGivesAFullPeriodBeforeTheNextAction) {
    CountingTimer timer;
    timer.setPeriod(400);
    timer.setMode(platform::Timer::ModeMultiple);
    waitUntil([] { return false; }, 300);
    timer.setMode(platform::Timer::ModeOff);
    timer.Reset();
    QElapsedTimer clock;
    clock.start();
    timer.setMode(platform::Timer::ModeMultiple);
    ASSERT_TRUE(waitUntil([&] { return timer.actions == 1; }, 2000));
    EXPECT_GE(clock.elapsed(), 390);
}
