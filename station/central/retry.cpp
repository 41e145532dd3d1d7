#include "retry.h"

#include <algorithm>
#include <random>

namespace central {

RetrySchedule::RetrySchedule(Delays delays, std::uint64_t seed)
    : m_delays(delays), m_state(seed != 0 ? seed : std::random_device{}() | 1u) {}

// A value in [0, 1) from a small generator of its own (xorshift64*).
double RetrySchedule::Random() {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return static_cast<double>((m_state * 0x2545F4914F6CDD1DULL) >> 11) / 9007199254740992.0;
}

void RetrySchedule::Reached() {
    m_away = std::chrono::milliseconds(0);
    m_next = {};
}

std::chrono::milliseconds RetrySchedule::Unreachable(Clock::time_point now) {
    m_away = m_away.count() == 0 ? m_delays.first : std::min(m_away * 2, m_delays.last);
    // Between three quarters of the delay and all of it.
    const auto delay = std::chrono::milliseconds(
        static_cast<std::int64_t>(static_cast<double>(m_away.count()) * (0.75 + 0.25 * Random())));
    m_next = now + delay;
    return delay;
}

std::chrono::milliseconds RetrySchedule::Refused(Clock::time_point now) {
    m_away = std::chrono::milliseconds(0);
    // Between all of the delay and a quarter more.
    const auto delay = std::chrono::milliseconds(
        static_cast<std::int64_t>(static_cast<double>(m_delays.refused.count()) * (1.0 + 0.25 * Random())));
    m_next = now + delay;
    return delay;
}

void RetrySchedule::RefusedUntil(Clock::time_point until) { m_next = std::max(m_next, until); }

}  // namespace central
