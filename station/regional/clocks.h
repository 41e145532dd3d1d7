#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

#include "exam/ports.h"

namespace station {

// Milliseconds from the system's monotonic clock: an interval across midnight or across a change
// of the system time still measures the time that really passed.
class SteadyClock final : public exam::IntervalClock {
public:
    SteadyClock() { m_timer.start(); }
    std::int64_t NowMs() override { return m_timer.elapsed(); }
    std::int64_t NanosecondsUntil(std::int64_t ms) override { return ms * 1000000 - m_timer.nsecsElapsed(); }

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
    // The same, `ns` from now, to the precision the timer has.
    virtual void StartNs(std::int64_t ns) { Start(ns <= 0 ? 0 : (ns + 999999) / 1000000); }
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    // Runs on the user-interface thread when the time is up.
    std::function<void()> onTimeout;
};

// Wakes the user-interface thread once at a moment of the monotonic clock, as closely as the
// system can; one per platform (precisewake_*.cpp).
class DeadlineWake {
public:
    virtual ~DeadlineWake() = default;
    virtual void WakeAt(const QDeadlineTimer& deadline) = 0;
    virtual void Cancel() = 0;
    static std::unique_ptr<DeadlineWake> Create(std::function<void()> woken);
};

// The program's timer: it fires at its time, also after minutes, within a fraction of a
// millisecond. The system oversleeps a long wait by up to a thousandth of it (a wait of 7 minutes
// by up to 100 ms), so a long time is waited for in two parts: a wait that ends shortly before
// the time, then the short rest of it, woken at the time itself (`DeadlineWake`): not counted in
// whole milliseconds, which would end it up to two of them late. It fires only at the time.
class PreciseTimer final : public OneShotTimer {
public:
    // The last wait is at most this long.
    static constexpr std::int64_t LastWaitMs = 200;

    PreciseTimer();
    ~PreciseTimer() override;
    void Start(std::int64_t ms) override { StartNs(ms * 1000000); }
    void StartNs(std::int64_t ns) override;
    void Stop() override;
    bool IsActive() const override { return m_active; }
    // The wait that ends shortly before the time.
    QTimer& EarlyTimer() { return m_early; }

private:
    void WaitForTheRest();
    void Woken();

    QTimer m_early;
    std::unique_ptr<DeadlineWake> m_wake;  // the last wait, ending at the time
    QDeadlineTimer m_deadline;
    bool m_active = false;
};

}  // namespace station
