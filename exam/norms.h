#pragma once

// Norms and item analysis of a group of completed examinations: where a raw score stands in the
// group (percentile rank, stanine, normalized T), how the scores spread and how reliable they
// are (KR-20), and how each task works (difficulty, time, item–total correlation).
//
// Everything is computed from counts (GroupCounts), so that a centre's server can send the counts
// of its aggregate queries instead of a row per examination; a station counts its own
// examinations with GroupCounter.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace exam {

// Below this many examinees a group gives no norms: ranks of a handful of people mislead.
inline constexpr std::int32_t MinNormGroup = 30;

// The marks of the task table.
inline constexpr double TooEasyAbove = 0.95;  // p above: nearly everyone solves it
inline constexpr double TooHardBelow = 0.05;  // p below: nearly no one does
inline constexpr double WeakBelow = 0.2;      // item–total correlation below: separates poorly

// The raw score of an examination: its right answers.
std::int32_t RawScore(const TaskTable& tasks);

// ---------------------------------------------------------------------------------------------
// Who is in the group.

// One examination as the choice of the group sees it.
struct GroupCandidate {
    std::string code;       // the examinee's code
    std::int64_t when = 0;  // the time of identification, any monotonic number
    std::int64_t id = 0;    // breaks ties of `when`
    bool complete = false;
};

enum class GroupRole : std::uint8_t {
    First,       // the examinee's first completed examination: it counts
    Retest,      // a later completed examination of the same code: practice inflates it
    NotCounted,  // interrupted or unfinished: never a result
};

// The role of each candidate, in the candidates' order. An examinee counts once, with the
// earliest completed examination (by `when`, then `id`) of the code.
std::vector<GroupRole> AssignGroupRoles(const std::vector<GroupCandidate>& candidates);

// ---------------------------------------------------------------------------------------------
// What the statistics need of a group.

// The counts of a group over a test of `tasks` tasks (20 for "Фигуры"; the statistics hold for any
// number, so that they can be checked on small worked examples). Tasks are numbered from 1: index
// 0 of the per-task vectors is unused; scores run from 0 to `tasks`.
struct GroupCounts {
    GroupCounts() : GroupCounts(TaskCount) {}
    explicit GroupCounts(std::int32_t tasks);
    std::int32_t tasks = TaskCount;
    std::int32_t examinees = 0;
    std::vector<std::int32_t> byScore;  // examinees with each raw score
    // [task][score]: examinees with that raw score who answered the task right
    std::vector<std::vector<std::int32_t>> rightByScore;
    std::vector<std::int32_t> answered;  // examinees who answered the task, rightly or not
    // Seconds on the task, over the examinees who answered it; none when nobody did.
    std::vector<std::optional<double>> meanSeconds, medianSeconds;
};

// One examinee's response to one task.
struct Response {
    bool answered = false;
    bool right = false;
    double seconds = 0;
};

// Counts examinations one at a time.
class GroupCounter {
public:
    explicit GroupCounter(std::int32_t tasks = TaskCount);
    // Room for this many examinations: their times are kept without growing step by step.
    void Reserve(std::int32_t examinees);
    // An examination of "Фигуры" (a counter of 20 tasks).
    void Add(const TaskTable& tasks);
    // The responses to tasks 1..n in order (index 0 is task 1).
    void Add(const std::vector<Response>& responses);
    std::int32_t Count() const { return m_counts.examinees; }
    // The counts so far, the times summed up.
    GroupCounts Counts() const;

private:
    GroupCounts m_counts;
    std::vector<std::vector<double>> m_seconds;
};

// The median of the values (the mean of the two middle ones for an even count); none when empty.
// Reorders `values`.
std::optional<double> Median(std::vector<double>& values);

// The inverse of the standard normal distribution function, for 0 < p < 1.
double InverseNormal(double p);

// ---------------------------------------------------------------------------------------------
// The statistics.

enum class NoCorrelation : std::uint8_t {
    None,          // the correlation is there
    TaskConstant,  // everyone, or no one, solved the task: it does not vary
    RestConstant,  // the scores on the other tasks do not vary
};

struct TaskAnalysis {
    std::int32_t task = 0;
    std::int32_t right = 0;
    std::int32_t answered = 0;
    double p = 0;              // proportion right, of the group
    double answeredShare = 0;  // proportion that answered
    std::optional<double> meanSeconds, medianSeconds;  // of those who answered
    // Point-biserial correlation of the task with the score on the other 19 tasks.
    std::optional<double> itemTotal;
    NoCorrelation noCorrelation = NoCorrelation::None;
    bool tooEasy = false;  // p > 0.95
    bool tooHard = false;  // p < 0.05
    bool weak = false;     // correlation < 0.2
    bool Marked() const { return tooEasy || tooHard || weak; }
};

// Where a raw score stands in the group.
struct ScoreNorm {
    std::int32_t score = 0;
    std::int32_t count = 0;   // examinees with this score
    double percentileRank = 0;  // 100 × (below + equal / 2) / N
    std::int32_t stanine = 0;   // 1..9 from the rank
    double t = 50;              // 50 + 10 z, z the normal deviate of the rank, within 20..80
};

struct GroupStatistics {
    std::int32_t tasks = TaskCount;
    std::int32_t examinees = 0;
    std::vector<std::int32_t> distribution;  // examinees with each raw score 0..tasks
    // Over the raw scores; none without examinees. The standard deviation has the divisor N,
    // as KR-20 and the standard error take it.
    std::optional<double> mean, sd, median;
    // Undefined while fewer than two examinees or everyone has the same score.
    std::optional<double> kr20, sem;
    std::vector<TaskAnalysis> items;  // index = task; 0 unused
    // The conversion table raw score → rank → stanine → T, 0 to `tasks`; empty below MinNormGroup.
    std::vector<ScoreNorm> norms;

    bool EnoughForNorms() const { return examinees >= MinNormGroup; }
    bool AllEqual() const { return examinees > 0 && sd && *sd == 0; }
    // The norm of a raw score; none when the group is too small.
    std::optional<ScoreNorm> NormOf(std::int32_t rawScore) const;
};

// 100 × (number below + half the number equal) / N, of a distribution of raw scores (the number
// of examinees with each score); 0 for an empty one.
double PercentileRank(const std::vector<std::int32_t>& byScore, std::int32_t score);
// 1 below a rank of 4, 2 below 11, 3 below 23, 4 below 40, 5 below 60, 6 below 77, 7 below 89,
// 8 below 96, else 9.
std::int32_t StanineOf(double percentileRank);
double NormalizedT(double percentileRank);

GroupStatistics Analyse(const GroupCounts& counts);

}  // namespace exam
