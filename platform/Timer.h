#pragma once

#include <QObject>
#include <QTimer>

namespace platform {

// A timer with the framework's semantics: Period in milliseconds, Mode 0 (off: never an Action),
// 1 (one Action after Period, then off) or 2 (an Action every Period), and Reset, which restarts
// the countdown from a full Period. Action is raised on the main event loop.
class Timer : public QObject {
public:
    enum { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit Timer(QObject* parent = nullptr);

    int Period() const { return period_; }
    void setPeriod(int milliseconds);

    int Mode() const { return mode_; }
    void setMode(int mode);

    void Reset();

    // For tests and diagnostics.
    int remainingTime() const { return timer_.remainingTime(); }

protected:
    virtual void Event_Action() {}

private:
    void fire();
    void restart();

    QTimer timer_;
    int period_ = 1000;
    int mode_ = ModeOff;
};

}  // namespace platform
