#pragma once

#include <chrono>
#include <cstdint>

namespace central {

// When the delivery may log in to the centre again. While the server cannot be reached the wait
// doubles from the first delay to the last, each a little shorter at random so that stations that
// lost the server together do not come back all at once, and never longer than the last: the
// delivery goes on within that time of the server's return. A server that refused the login waits
// the refusal's delay, a little longer at random, as a retry with the same password file would be
// refused again. Nothing starts a login before Next().
class RetrySchedule {
public:
    using Clock = std::chrono::steady_clock;

    struct Delays {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds last{5000};
        std::chrono::milliseconds refused{60000};
    };

    explicit RetrySchedule(Delays delays, std::uint64_t seed = 0);

    bool MayTry(Clock::time_point now) const { return now >= m_next; }
    Clock::time_point Next() const { return m_next; }

    void Reached();
    // The delay chosen, from `now` to the next attempt.
    std::chrono::milliseconds Unreachable(Clock::time_point now);
    std::chrono::milliseconds Refused(Clock::time_point now);
    // A refusal met before (by another run of the station) holds until `until`.
    void RefusedUntil(Clock::time_point until);

private:
    double Random();

    Delays m_delays;
    std::chrono::milliseconds m_away{0};  // the last delay while unreachable, 0 while reached
    Clock::time_point m_next{};
    std::uint64_t m_state;
};

}  // namespace central
