/*
 * Maps the framework's Mode and Period onto a single-shot or repeating QTimer and raises
 * Event_Action from fire.
 */
#include "platform/Timer.h"

#include <algorithm>

namespace platform {

Timer::Timer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setPeriod(int milliseconds) {
    // A period below one millisecond would spin the event loop.
    period_ = std::max(1, milliseconds);
    if (timer_.isActive()) restart();
}

void Timer::setMode(int mode) {
    if (mode != ModeSingle && mode != ModeMultiple) {
        mode_ = ModeOff;
        timer_.stop();
        return;
    }
    const bool changed = mode != mode_;
    mode_ = mode;
    // Setting the same mode again on a running timer keeps its countdown; only a new mode or a
    // stopped timer restarts from a full period.
    if (changed || !timer_.isActive()) restart();
}

void Timer::Reset() {
    if (mode_ != ModeOff) restart();
}

void Timer::restart() {
    timer_.setSingleShot(mode_ == ModeSingle);
    timer_.start(period_);
}

void Timer::fire() {
    if (mode_ == ModeOff) return;
    // A single shot is already ModeOff when the action runs, so the action may start the timer
    // again.
    if (mode_ == ModeSingle) {
        mode_ = ModeOff;
        timer_.stop();
    }
    Event_Action();
}

}  // namespace platform
