#pragma once
// Clocks that make a station's report the same wherever it runs: every reading of the interval
// clock moves it on by the next step of a fixed cycle, and the local time is a fixed morning plus
// the interval clock's time. The examination reads its clock once per event (a mark, an
// answer, the time-out), so the same keys give the same times on Linux and under wine.

#include <array>
#include <cstddef>
#include <cstdint>

#include "exam/ports.h"

namespace e2e {

// An interval clock whose time a test can read without moving it.
class TestClock : public exam::IntervalClock {
public:
    virtual std::int64_t Current() const = 0;
};

class ScriptedClock final : public TestClock {
public:
    std::int64_t NowMs() override {
        // Steps with odd milliseconds, so that the report's means and deviations need every
        // digit the core formats.
        static constexpr std::array<std::int64_t, 7> kSteps{1234, 5679, 987, 3141, 2718, 16183, 777};
        m_now += kSteps[m_readings++ % kSteps.size()];
        return m_now;
    }
    std::int64_t Current() const override { return m_now; }

private:
    std::int64_t m_now = 0;
    std::size_t m_readings = 0;
};

// A clock that stands still where the test has set it: every event reads the time the test
// gave it last, so the test knows the time of each event without knowing how often it is read.
class SetClock final : public TestClock {
public:
    std::int64_t NowMs() override { return m_now; }
    std::int64_t Current() const override { return m_now; }
    void Set(std::int64_t ms) { m_now = ms; }

private:
    std::int64_t m_now = 0;
};

// 15 March 2024 (or another day of that month), 10:12:24 plus the interval clock's time (the
// test stays within the hour).
class ScriptedWallClock final : public exam::WallClock {
public:
    explicit ScriptedWallClock(const TestClock& clock, int day = 15) : m_clock(clock), m_day(day) {}
    exam::LocalDateTime Now() override {
        const std::int64_t ms = 24'000 + 12 * 60'000 + m_clock.Current();
        exam::LocalDateTime t{2024, 3, m_day, 10, 0, 0, 0};
        t.minute = static_cast<int>(ms / 60'000 % 60);
        t.second = static_cast<int>(ms / 1000 % 60);
        t.millisecond = static_cast<int>(ms % 1000);
        t.hour += static_cast<int>(ms / 3'600'000);
        return t;
    }

private:
    const TestClock& m_clock;
    int m_day;
};

}  // namespace e2e
