// Norms and item analysis, checked on examples small enough to work by hand (the working is
// written beside each figure), on the edges where a formula would divide by zero, and on a
// published example.
//
// Independent check: every figure below was also computed once with Debian's python3-scipy
// (scipy 1.10, numpy 1.24: numpy.var with ddof=0, scipy.stats.pointbiserialr on the task against the sum of
// the other tasks, scipy.stats.percentileofscore(kind="mean") for the ranks, scipy.stats.norm.ppf
// for T). The numbers agreed to the last digit given here. The suite does not depend on scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "exam/norms.h"

namespace exam {
namespace {

// A group from a 0/1 matrix: rows are examinees, columns tasks; 1 right, 0 wrong, -1 unanswered.
GroupCounts CountMatrix(const std::vector<std::vector<int>>& rows,
                        const std::vector<std::vector<double>>& seconds = {}) {
    const auto tasks = static_cast<std::int32_t>(rows.at(0).size());
    GroupCounter counter(tasks);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<Response> responses;
        for (std::size_t k = 0; k < rows[i].size(); ++k)
            responses.push_back({rows[i][k] >= 0, rows[i][k] == 1,
                                 seconds.empty() ? 10.0 : seconds.at(i).at(k)});
        counter.Add(responses);
    }
    return counter.Counts();
}

// ---------------------------------------------------------------------------------------------
// Six examinees, four tasks.
//
//          task 1  2  3  4   total
//   A           1  1  1  1     4
//   B           1  1  1  0     3
//   C           1  1  0  0     2
//   D           1  0  1  0     2
//   E           1  0  0  0     1
//   F           0  0  0  1     1
//
// p = 5/6, 3/6, 3/6, 2/6.
// Totals 4 3 2 2 1 1: sum 13, mean 13/6 = 2.16667; squared deviations (11/6)² + (5/6)² + 2 (1/6)²
// + 2 (7/6)² = (121 + 25 + 2 + 98) / 36 = 246/36; variance (divisor N) 246/216 = 1.138889,
// SD 1.067187. Ordered 1 1 2 2 3 4: median (2 + 2) / 2 = 2.
// Σpq = 5/36 + 9/36 + 9/36 + 8/36 = 31/36.
// KR-20 = 4/3 (1 - (31/36) / (246/216)) = 4/3 (1 - 186/246) = 4/3 · 60/246 = 0.325203.
// SEM = SD √(1 - KR-20) = 1.067187 · √0.674797 = 0.876652.
//
// Corrected item-total correlations (the task against the total without it):
//   task 1: x 1 1 1 1 1 0, rest 3 2 1 1 0 1 (mean 4/3). Σ dx·dr = 1/6 (5/3 + 2/3 - 1/3 - 1/3 - 4/3)
//           + (-5/6)(-1/3) = 1/18 + 5/18 = 1/3; Σ dx² = 5/36 + 25/36 = 5/6; Σ dr² = (25 + 4 + 1
//           + 1 + 16 + 1) / 9 = 16/3; r = (1/3) / √(5/6 · 16/3) = 0.158114.
//   task 2: x 1 1 1 0 0 0, rest 3 2 1 2 1 1 (mean 5/3). Σ dx·dr = ½(4/3 + 1/3 - 2/3)
//           - ½(1/3 - 2/3 - 2/3) = 1; Σ dx² = 6/4; Σ dr² = 30/9; r = 1 / √5 = 0.447214.
//   task 3: x 1 1 0 1 0 0, rest 3 2 2 1 1 1: the same sums as task 2, r = 0.447214.
//   task 4: x 1 0 0 0 0 1, rest 3 3 2 2 1 0 (mean 11/6). Σ dx·dr = (14 - 7 - 1 - 1 + 5 - 22) / 18
//           = -2/3; Σ dx² = 4/3; Σ dr² = 246/36; r = (-2/3) / √(4/3 · 41/6) = -0.220863.
// Marks: tasks 1 and 4 correlate below 0.2; no p above 0.95 or below 0.05.
//
// Ranks of the scores (2 examinees have 1, 2 have 2, 1 has 3, 1 has 4):
//   0: 100 (0 + 0/2) / 6 = 0        stanine 1, T clamped to 20
//   1: 100 (0 + 2/2) / 6 = 16.667   stanine 3, T = 50 + 10 z(0.16667) = 50 - 9.674216 = 40.325784
//   2: 100 (2 + 2/2) / 6 = 50       stanine 5, T = 50
//   3: 100 (4 + 1/2) / 6 = 75       stanine 6, T = 50 + 10 · 0.674490 = 56.744898
//   4: 100 (5 + 1/2) / 6 = 91.667   stanine 8, T = 50 + 10 · 1.382994 = 63.829941
const std::vector<std::vector<int>> SixByFour = {
    {1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1},
};

TEST(NormsWorked, SixExamineesFourTasks) {
    const GroupStatistics g = Analyse(CountMatrix(SixByFour));
    ASSERT_EQ(g.examinees, 6);
    EXPECT_EQ(g.distribution, (std::vector<std::int32_t>{0, 2, 2, 1, 1}));
    EXPECT_NEAR(*g.mean, 13.0 / 6, 1e-12);
    EXPECT_NEAR(*g.sd, std::sqrt(246.0 / 216), 1e-12);
    EXPECT_NEAR(*g.sd, 1.067187, 1e-6);
    EXPECT_EQ(*g.median, 2.0);
    EXPECT_NEAR(*g.kr20, 240.0 / 738, 1e-12);
    EXPECT_NEAR(*g.kr20, 0.325203, 1e-6);
    EXPECT_NEAR(*g.sem, 0.876652, 1e-6);

    const double p[] = {5.0 / 6, 3.0 / 6, 3.0 / 6, 2.0 / 6};
    const double r[] = {0.158114, 0.447214, 0.447214, -0.220863};
    const bool weak[] = {true, false, false, true};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const TaskAnalysis& t = g.items[static_cast<std::size_t>(k)];
        EXPECT_NEAR(t.p, p[k - 1], 1e-12);
        EXPECT_EQ(t.answeredShare, 1.0);
        ASSERT_TRUE(t.itemTotal);
        EXPECT_NEAR(*t.itemTotal, r[k - 1], 1e-6);
        EXPECT_EQ(t.weak, weak[k - 1]);
        EXPECT_FALSE(t.tooEasy);
        EXPECT_FALSE(t.tooHard);
    }
    // Exactly: 1/√40 · 2 for task 1, 1/√5 for tasks 2 and 3.
    EXPECT_NEAR(*g.items[1].itemTotal, (1.0 / 3) / std::sqrt(40.0 / 9), 1e-12);
    EXPECT_NEAR(*g.items[2].itemTotal, 1 / std::sqrt(5.0), 1e-12);

    // Six are too few for norms: the group gives none, but the ranks follow the formula.
    EXPECT_FALSE(g.EnoughForNorms());
    EXPECT_TRUE(g.norms.empty());
    EXPECT_FALSE(g.NormOf(2));
    const struct {
        int score;
        double pr;
        int stanine;
        double t;
    } ranks[] = {{0, 0, 1, 20}, {1, 100.0 / 6, 3, 40.325784}, {2, 50, 5, 50},
                 {3, 75, 6, 56.744898}, {4, 100 * 5.5 / 6, 8, 63.829941}};
    for (const auto& row : ranks) {
        SCOPED_TRACE(row.score);
        const double pr = PercentileRank(g.distribution, row.score);
        EXPECT_NEAR(pr, row.pr, 1e-12);
        EXPECT_EQ(StanineOf(pr), row.stanine);
        EXPECT_NEAR(NormalizedT(pr), row.t, 1e-6);
    }
}

TEST(NormsWorked, TimesOnATaskAreOfThoseWhoAnswered) {
    // Three examinees, two tasks; the second leaves task 2 unanswered after 50 s on it.
    //   task 1: 10, 20, 60 s → mean 30, median 20;  task 2: 4, (50 unanswered), 8 → mean 6, median 6
    const GroupStatistics g = Analyse(CountMatrix({{1, 1}, {0, -1}, {1, 0}}, {{10, 4}, {20, 50}, {60, 8}}));
    EXPECT_EQ(*g.items[1].meanSeconds, 30.0);
    EXPECT_EQ(*g.items[1].medianSeconds, 20.0);
    EXPECT_EQ(*g.items[2].meanSeconds, 6.0);
    EXPECT_EQ(*g.items[2].medianSeconds, 6.0);
    EXPECT_EQ(g.items[2].answered, 2);
    EXPECT_NEAR(g.items[2].answeredShare, 2.0 / 3, 1e-12);
    // An unanswered task counts as not right: p of task 2 is 1/3.
    EXPECT_NEAR(g.items[2].p, 1.0 / 3, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// A published example: K. L. Wuensch, "The Kuder-Richardson 20", course handout, East Carolina
// University (core.ecu.edu/wuenschk/StatHelp/KR20.txt): ten students, a ten-item quiz. The handout
// prints p = .7 .7 .6 .7 .6 .8 .7 .7 .5 .6, the pq of each item and the variance of the totals
// 5.84 (divisor N); with Σpq = 2.18 the KR-20 of its formula is 10/9 (1 - 2.18 / 5.84) = 0.6963.
TEST(NormsWorked, PublishedKr20Example) {
    const std::vector<std::vector<int>> quiz = {
        {1, 1, 1, 1, 1, 1, 0, 1, 1, 0},  // A 8
        {1, 0, 1, 1, 0, 1, 1, 1, 0, 1},  // B 7
        {1, 1, 1, 1, 0, 1, 1, 0, 0, 1},  // C 7
        {0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // D 2
        {0, 0, 0, 0, 0, 1, 0, 0, 1, 0},  // E 2
        {1, 1, 1, 0, 1, 1, 1, 1, 1, 1},  // F 9
        {1, 1, 0, 1, 1, 1, 0, 1, 1, 1},  // G 8
        {1, 1, 1, 1, 1, 1, 1, 1, 0, 1},  // H 9
        {0, 1, 0, 1, 1, 1, 1, 1, 0, 1},  // I 7
        {1, 1, 0, 1, 1, 0, 1, 1, 1, 0},  // J 7
    };
    const GroupStatistics g = Analyse(CountMatrix(quiz));
    const double printedP[] = {.7, .7, .6, .7, .6, .8, .7, .7, .5, .6};
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(g.items[static_cast<std::size_t>(k)].p, printedP[k - 1], 1e-12);
    EXPECT_NEAR(*g.sd * *g.sd, 5.84, 1e-12);
    EXPECT_NEAR(*g.kr20, 10.0 / 9 * (1 - 2.18 / 5.84), 1e-12);
    EXPECT_NEAR(*g.kr20, 0.6963, 5e-5);
    // Not printed in the handout; computed with scipy.stats.pointbiserialr (task against the
    // other nine) and numpy: SD 2.416609, SEM 1.331666, item-total r of tasks 1, 3, 7 and 9.
    EXPECT_NEAR(*g.sem, 1.331666, 1e-6);
    EXPECT_NEAR(*g.items[1].itemTotal, 0.705889, 1e-6);
    EXPECT_NEAR(*g.items[3].itemTotal, 0.0, 1e-12);
    EXPECT_NEAR(*g.items[7].itemTotal, -0.027445, 1e-6);
    EXPECT_NEAR(*g.items[9].itemTotal, -0.123613, 1e-6);
    EXPECT_TRUE(g.items[3].weak && g.items[7].weak && g.items[9].weak && !g.items[1].weak);
}

// ---------------------------------------------------------------------------------------------
// Edges.

TEST(NormsEdges, EveryoneEqualHasNoSpreadNoReliabilityNoCorrelations) {
    // Five examinees with the same answers: SD 0; KR-20, SEM and the correlations would divide
    // by zero and are absent instead, each task saying why.
    const GroupStatistics g = Analyse(CountMatrix(std::vector<std::vector<int>>(5, {1, 0, 1})));
    EXPECT_EQ(g.examinees, 5);
    EXPECT_EQ(*g.sd, 0.0);
    EXPECT_TRUE(g.AllEqual());
    EXPECT_EQ(*g.mean, 2.0);
    EXPECT_EQ(*g.median, 2.0);
    EXPECT_FALSE(g.kr20);
    EXPECT_FALSE(g.sem);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FALSE(g.items[static_cast<std::size_t>(k)].itemTotal);
        EXPECT_EQ(g.items[static_cast<std::size_t>(k)].noCorrelation, NoCorrelation::TaskConstant);
        EXPECT_FALSE(g.items[static_cast<std::size_t>(k)].weak);
    }
    EXPECT_TRUE(g.items[1].tooEasy);
    EXPECT_TRUE(g.items[2].tooHard);
}

TEST(NormsEdges, RestOfTheTestConstant) {
    // Task 1 varies, task 2 is wrong for everyone: the rest of task 1 is always 0.
    const GroupStatistics g = Analyse(CountMatrix({{1, 0}, {0, 0}, {1, 0}}));
    EXPECT_FALSE(g.items[1].itemTotal);
    EXPECT_EQ(g.items[1].noCorrelation, NoCorrelation::RestConstant);
    EXPECT_EQ(g.items[2].noCorrelation, NoCorrelation::TaskConstant);
    ASSERT_TRUE(g.kr20);  // the totals 1 0 1 vary: KR-20 = 2 (1 - (2/9) / (2/9)) = 0
    EXPECT_NEAR(*g.kr20, 0.0, 1e-12);
}

TEST(NormsEdges, TaskAnsweredByNobody) {
    std::vector<std::vector<int>> rows = SixByFour;
    for (auto& row : rows) row.push_back(-1);
    const GroupStatistics g = Analyse(CountMatrix(rows));
    const TaskAnalysis& t = g.items[5];
    EXPECT_EQ(t.answered, 0);
    EXPECT_EQ(t.answeredShare, 0.0);
    EXPECT_EQ(t.p, 0.0);
    EXPECT_FALSE(t.meanSeconds);
    EXPECT_FALSE(t.medianSeconds);
    EXPECT_FALSE(t.itemTotal);
    EXPECT_EQ(t.noCorrelation, NoCorrelation::TaskConstant);
    EXPECT_TRUE(t.tooHard);
    // The other tasks keep their correlations (the constant task adds nothing to any rest);
    // KR-20 counts five tasks now: 5/4 (1 - (31/36) / (246/216)) = 5/4 · 60/246 = 0.304878.
    EXPECT_NEAR(*g.items[2].itemTotal, 1 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(*g.kr20, 300.0 / 984, 1e-12);
}

TEST(NormsEdges, NoExaminees) {
    const GroupStatistics g = Analyse(GroupCounts{});
    EXPECT_EQ(g.examinees, 0);
    EXPECT_FALSE(g.mean);
    EXPECT_FALSE(g.sd);
    EXPECT_FALSE(g.median);
    EXPECT_FALSE(g.kr20);
    EXPECT_FALSE(g.AllEqual());
    EXPECT_TRUE(g.norms.empty());
    EXPECT_EQ(g.items.size(), static_cast<std::size_t>(TaskCount) + 1);
    EXPECT_EQ(PercentileRank(g.distribution, 5), 0.0);
}

TEST(NormsEdges, ThirtyMakeNormsTwentyNineDoNot) {
    // The 30 examinees have scores 0 to 9 of "Фигуры", three each; the 29 lack one with 9.
    const auto group = [](int n) {
        GroupCounter counter;
        for (int i = 0; i < n; ++i) {
            TaskTable tasks{};
            for (int k = 1; k <= i / 3; ++k) tasks[static_cast<std::size_t>(k)].Answer = AnswerKey[static_cast<std::size_t>(k)];
            counter.Add(tasks);
        }
        return Analyse(counter.Counts());
    };
    const GroupStatistics thirty = group(30), twentyNine = group(29);
    EXPECT_TRUE(thirty.EnoughForNorms());
    ASSERT_EQ(thirty.norms.size(), 21u);
    EXPECT_FALSE(twentyNine.EnoughForNorms());
    EXPECT_TRUE(twentyNine.norms.empty());
    EXPECT_FALSE(twentyNine.NormOf(4));
    // Score 4 of the thirty: 12 below, 3 equal → 100 (12 + 1.5) / 30 = 45, stanine 5,
    // T = 50 + 10 z(0.45) = 50 - 1.256613 = 48.743387. Score 9: 27 below → 95, stanine 8.
    const ScoreNorm four = *thirty.NormOf(4);
    EXPECT_EQ(four.count, 3);
    EXPECT_NEAR(four.percentileRank, 45, 1e-12);
    EXPECT_EQ(four.stanine, 5);
    EXPECT_NEAR(four.t, 48.743387, 1e-6);
    EXPECT_NEAR(thirty.NormOf(9)->percentileRank, 95, 1e-12);
    EXPECT_EQ(thirty.NormOf(9)->stanine, 8);
    // Above everyone: rank 100, stanine 9, T held at 80.
    EXPECT_EQ(thirty.NormOf(20)->percentileRank, 100);
    EXPECT_EQ(thirty.NormOf(20)->stanine, 9);
    EXPECT_EQ(thirty.NormOf(20)->t, 80);
    EXPECT_FALSE(thirty.NormOf(21));
}

TEST(NormsEdges, StanineBandsAtTheirEdges) {
    const struct {
        double pr;
        int stanine;
    } cases[] = {{0, 1},  {3.99, 1}, {4, 2},  {10.99, 2}, {11, 3},  {22.99, 3}, {23, 4}, {39.99, 4},
                 {40, 5}, {59.99, 5}, {60, 6}, {76.99, 6}, {77, 7}, {88.99, 7}, {89, 8}, {95.99, 8},
                 {96, 9}, {100, 9}};
    for (const auto& c : cases) EXPECT_EQ(StanineOf(c.pr), c.stanine) << c.pr;
}

TEST(NormsEdges, InverseNormalAgainstKnownQuantiles) {
    // scipy.stats.norm.ppf
    const struct {
        double p, z;
    } cases[] = {{0.5, 0},
                 {0.975, 1.959963984540054},
                 {0.025, -1.959963984540054},
                 {0.8413447460685429, 1.0},
                 {0.01, -2.3263478740408408},
                 {0.999, 3.090232306167813},
                 {1e-6, -4.753424308822899}};
    for (const auto& c : cases) EXPECT_NEAR(InverseNormal(c.p), c.z, 1e-12) << c.p;
}

// ---------------------------------------------------------------------------------------------
// Who counts.

TEST(NormGroup, FirstCompletedExaminationOfACodeCountsLaterOnesAreRetests) {
    const std::vector<GroupCandidate> candidates = {
        {"К-1", 300, 3, true},   // a retest of К-1
        {"К-1", 100, 1, false},  // interrupted: never counts, and is not the first
        {"К-1", 200, 2, true},   // К-1's first completed examination
        {"К-2", 500, 5, true},   // same time as the next: the smaller number is the first
        {"К-2", 500, 4, true},
        {"к-1", 400, 6, true},   // another code (codes are compared as typed)
        {"К-3", 50, 7, false},   // only an unfinished one: К-3 is in no group
    };
    const std::vector<GroupRole> expected = {GroupRole::Retest, GroupRole::NotCounted, GroupRole::First,
                                             GroupRole::Retest, GroupRole::First,      GroupRole::First,
                                             GroupRole::NotCounted};
    EXPECT_EQ(AssignGroupRoles(candidates), expected);
    EXPECT_TRUE(AssignGroupRoles({}).empty());
}

TEST(NormGroup, RawScoreOfAnExaminationCountsKeyAnswersOnly) {
    TaskTable tasks{};
    tasks[1] = {12.0, AnswerKey[1]};      // right
    tasks[2] = {9.0, AnswerKey[2] % 5 + 1};  // wrong
    tasks[20] = {3.0, AnswerKey[20]};     // right
    EXPECT_EQ(RawScore(tasks), 2);
    GroupCounter counter;
    counter.Add(tasks);
    const GroupCounts counts = counter.Counts();
    EXPECT_EQ(counts.byScore[2], 1);
    EXPECT_EQ(counts.answered[2], 1);
    EXPECT_EQ(counts.rightByScore[2][2], 0);
    EXPECT_EQ(counts.rightByScore[20][2], 1);
    EXPECT_EQ(counts.answered[3], 0);
    EXPECT_EQ(*counts.meanSeconds[2], 9.0);
}

}  // namespace
}  // namespace exam
