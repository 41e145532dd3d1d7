#include <gtest/gtest.h>

#include <cmath>

#include "exam/scoring.h"

namespace {

using exam::NoAnswer;
using exam::TaskTable;

TaskTable Unanswered() {
    TaskTable t{};
    for (int k = 1; k <= exam::TaskCount; ++k) t[k] = {0.0, NoAnswer};
    return t;
}

// A table with the given times answered (with a wrong answer unless told), the rest unanswered.
TaskTable Answered(std::initializer_list<double> seconds) {
    TaskTable t = Unanswered();
    int k = 1;
    for (double s : seconds) {
        t[k] = {s, exam::AnswerKey[k] % 5 + 1};  // never the key
        ++k;
    }
    return t;
}

TEST(ScoreAnswers, NothingAnsweredGivesAllZero) {
    TaskTable t = Unanswered();
    t[3].Seconds = 400.0;  // time on screen without an answer counts for nothing
    const exam::TestScore s = exam::ScoreAnswers(t);
    EXPECT_EQ(s.Correct, 0);
    EXPECT_EQ(s.Answered, 0);
    EXPECT_EQ(s.MeanSeconds, 0.0);
    EXPECT_EQ(s.SdSeconds, 0.0);
    EXPECT_EQ(s.VariationPercent, 0.0);
}

struct StatCase {
    const char* name;
    TaskTable table;
    double mean, sd, variation;
};

class ScoreStatistics : public ::testing::TestWithParam<StatCase> {};

TEST_P(ScoreStatistics, MeanDeviationAndVariation) {
    const StatCase& c = GetParam();
    const exam::TestScore s = exam::ScoreAnswers(c.table);
    EXPECT_DOUBLE_EQ(s.MeanSeconds, c.mean);
    EXPECT_NEAR(s.SdSeconds, c.sd, 1e-9);
    EXPECT_NEAR(s.VariationPercent, c.variation, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreStatistics,
    ::testing::Values(StatCase{"OneAnswer", Answered({12.5}), 12.5, 0.0, 0.0},
                      // divisor n: 5, not the 7.07 of n - 1
                      StatCase{"TwoAnswers", Answered({10.0, 20.0}), 15.0, 5.0, 100.0 / 3.0},
                      StatCase{"AllZero", Answered({0.0, 0.0, 0.0}), 0.0, 0.0, 0.0},
                      StatCase{"ZeroPullsTheMeanDown", Answered({0.0, 30.0}), 15.0, 15.0, 100.0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ScoreAnswers, EqualTimesNeverGiveNaNOrAnError) {
    for (double t : {0.1, 0.3, 1.7, 7.3, 13.37, 21.889}) {
        for (int n = 2; n <= exam::TaskCount; ++n) {
            TaskTable table = Unanswered();
            for (int k = 1; k <= n; ++k) table[k] = {t, 1};
            const exam::TestScore s = exam::ScoreAnswers(table);
            ASSERT_FALSE(std::isnan(s.SdSeconds)) << t << " x" << n;
            ASSERT_FALSE(std::isnan(s.VariationPercent)) << t << " x" << n;
            EXPECT_GE(s.SdSeconds, 0.0);
            EXPECT_LT(s.SdSeconds, 0.001) << t << " x" << n;
            EXPECT_LT(s.VariationPercent, 0.001) << t << " x" << n;
        }
    }
}

TEST(ScoreAnswers, CountsCorrectAgainstTheKeyWhateverTheTime) {
    TaskTable t = Unanswered();
    for (int k = 1; k <= exam::TaskCount; ++k) t[k] = {static_cast<double>(k), exam::AnswerKey[k]};
    t[5].Answer = NoAnswer;
    t[6].Answer = exam::AnswerKey[6] % 5 + 1;
    const exam::TestScore s = exam::ScoreAnswers(t);
    EXPECT_EQ(s.Correct, 18);
    EXPECT_EQ(s.Answered, 19);
    // all twenty times but task 5's enter the statistics
    EXPECT_DOUBLE_EQ(s.MeanSeconds, (210.0 - 5.0) / 19.0);
}

TEST(ScoreAnswers, AllTwentyAnswered) {
    TaskTable t = Unanswered();
    for (int k = 1; k <= exam::TaskCount; ++k) t[k] = {k % 2 ? 10.0 : 20.0, exam::AnswerKey[k]};
    const exam::TestScore s = exam::ScoreAnswers(t);
    EXPECT_EQ(s.Correct, 20);
    EXPECT_EQ(s.Answered, 20);
    EXPECT_DOUBLE_EQ(s.MeanSeconds, 15.0);
    EXPECT_DOUBLE_EQ(s.SdSeconds, 5.0);
}

}  // namespace
