// When the delivery may log in again: never sooner than the schedule says, never later than the
// last delay while the server is away, at least the refusal's delay after a refused login.
#include <gtest/gtest.h>

#include "station/central/retry.h"

namespace {

using central::RetrySchedule;
using std::chrono::milliseconds;

const RetrySchedule::Delays Delays{milliseconds(1000), milliseconds(5000), milliseconds(60000)};

TEST(RetrySchedule, WhileUnreachableTheDelayDoublesToTheLastAndNeverBeyond) {
    for (std::uint64_t seed : {1u, 42u, 977u}) {
        SCOPED_TRACE(seed);
        RetrySchedule schedule(Delays, seed);
        auto now = RetrySchedule::Clock::time_point{} + std::chrono::hours(1);
        EXPECT_TRUE(schedule.MayTry(now));
        const std::int64_t bases[] = {1000, 2000, 4000, 5000, 5000, 5000, 5000, 5000};
        std::int64_t total = 0;
        for (std::int64_t base : bases) {
            const milliseconds delay = schedule.Unreachable(now);
            EXPECT_GE(delay.count(), base * 3 / 4);
            EXPECT_LE(delay.count(), base);
            EXPECT_FALSE(schedule.MayTry(now + delay - milliseconds(1)));
            EXPECT_TRUE(schedule.MayTry(now + delay));
            now += delay;
            total += delay.count();
        }
        // Twenty stations over a minute of outage start at most this many logins each.
        EXPECT_GE(total, (1000 + 2000 + 4000 + 5 * 5000) * 3 / 4);
    }
}

TEST(RetrySchedule, TheDelaysOfStationsThatLostTheServerTogetherDiffer) {
    RetrySchedule a(Delays, 5), b(Delays, 6);
    const auto now = RetrySchedule::Clock::time_point{};
    for (int i = 0; i < 3; ++i) {
        a.Unreachable(now);
        b.Unreachable(now);
    }
    EXPECT_NE(a.Next(), b.Next());
}

TEST(RetrySchedule, ARefusedLoginWaitsAtLeastTheRefusalsDelay) {
    RetrySchedule schedule(Delays, 7);
    auto now = RetrySchedule::Clock::time_point{} + std::chrono::hours(1);
    schedule.Unreachable(now);
    const milliseconds delay = schedule.Refused(now);
    EXPECT_GE(delay.count(), 60000);
    EXPECT_LE(delay.count(), 75000);
    EXPECT_FALSE(schedule.MayTry(now + milliseconds(59999)));
    EXPECT_TRUE(schedule.MayTry(now + delay));
    // A refusal that an earlier run of the station met only lengthens the wait.
    schedule.RefusedUntil(now + milliseconds(1000));
    EXPECT_EQ(schedule.Next(), now + delay);
    schedule.RefusedUntil(now + milliseconds(90000));
    EXPECT_FALSE(schedule.MayTry(now + milliseconds(89999)));

    // Once reached, a later outage starts again from the first delay.
    schedule.Reached();
    EXPECT_TRUE(schedule.MayTry(now));
    EXPECT_LE(schedule.Unreachable(now).count(), 1000);
}

}  // namespace
