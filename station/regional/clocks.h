#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include "exam/ports.h"

namespace station {

// Milliseconds from the system's monotonic clock: an interval across midnight or across a change
// of the system time still measures the time that really passed.
class SteadyClock final : public exam::IntervalClock {
public:
    SteadyClock() { m_timer.start(); }
    std::int64_t NowMs() override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

class SystemWallClock final : public exam::WallClock {
public:
    exam::LocalDateTime Now() override;
};

// The test's one-shot timer as the window uses it. The program's is a precise Qt timer; tests put
// in one they fire by hand.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Fires once, `ms` from now; a running timer is started anew.
    virtual void Start(std::int64_t ms) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    // Runs on the user-interface thread when the time is up.
    std::function<void()> onTimeout;
};

// The program's timer: it fires at its time to the millisecond, also after minutes. The system
// oversleeps a long wait by up to a thousandth of it (a wait of 7 minutes by up to 100 ms), so a
// long time is waited for in two parts: a wait that ends shortly before the time, then the
// short rest of it, which the system keeps to a fraction of a millisecond. `Timer()` fires only
// at the time itself.
class PreciseTimer final : public OneShotTimer {
public:
    // The last wait is at most this long.
    static constexpr std::int64_t LastWaitMs = 200;

    PreciseTimer();
    void Start(std::int64_t ms) override;
    void Stop() override;
    bool IsActive() const override { return m_active; }
    QTimer& Timer() { return m_timer; }

private:
    void WaitForTheRest();

    QTimer m_timer;   // the last wait, ending at the time
    QTimer m_early;   // the wait that ends shortly before it
    QDeadlineTimer m_deadline;
    bool m_active = false;
};

}  // namespace station
