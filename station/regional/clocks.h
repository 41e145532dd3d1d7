#pragma once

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

class PreciseTimer final : public OneShotTimer {
public:
    PreciseTimer();
    void Start(std::int64_t ms) override;
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }
    QTimer& Timer() { return m_timer; }

private:
    QTimer m_timer;
};

}  // namespace station
