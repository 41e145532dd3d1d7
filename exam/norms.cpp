#include "norms.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "outcome.h"

namespace exam {

namespace {

// Upper limits of the percentile ranks of stanines 1 to 8 (bands of 4, 7, 12, 17, 20, 17, 12,
// 7 and 4 per cent).
constexpr std::array<double, 8> StanineTops = {4, 11, 23, 40, 60, 77, 89, 96};

// A normalized T beyond three standard deviations says nothing a local group can vouch for.
constexpr double MaxDeviate = 3.0;

}  // namespace

std::int32_t RawScore(const TaskTable& tasks) {
    std::int32_t score = 0;
    for (int k = 1; k <= TaskCount; ++k)
        if (IsRight(OutcomeOf(k, tasks[static_cast<std::size_t>(k)].Answer))) ++score;
    return score;
}

std::vector<GroupRole> AssignGroupRoles(const std::vector<GroupCandidate>& candidates) {
    std::vector<GroupRole> roles(candidates.size(), GroupRole::NotCounted);
    std::unordered_map<std::string, std::size_t> first;
    first.reserve(candidates.size());
    const auto earlier = [](const GroupCandidate& a, const GroupCandidate& b) {
        return a.when != b.when ? a.when < b.when : a.id < b.id;
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const GroupCandidate& c = candidates[i];
        if (!c.complete) continue;
        const auto [at, added] = first.try_emplace(c.code, i);
        if (!added && earlier(c, candidates[at->second])) at->second = i;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].complete) continue;
        roles[i] = first.at(candidates[i].code) == i ? GroupRole::First : GroupRole::Retest;
    }
    return roles;
}

std::optional<double> Median(std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
    return (lower + upper) / 2;
}

GroupCounts::GroupCounts(std::int32_t taskCount)
    : tasks(taskCount),
      byScore(static_cast<std::size_t>(taskCount) + 1),
      rightByScore(static_cast<std::size_t>(taskCount) + 1,
                   std::vector<std::int32_t>(static_cast<std::size_t>(taskCount) + 1)),
      answered(static_cast<std::size_t>(taskCount) + 1),
      meanSeconds(static_cast<std::size_t>(taskCount) + 1),
      medianSeconds(static_cast<std::size_t>(taskCount) + 1) {}

GroupCounter::GroupCounter(std::int32_t tasks)
    : m_counts(tasks), m_seconds(static_cast<std::size_t>(tasks) + 1) {}

void GroupCounter::Reserve(std::int32_t examinees) {
    for (std::vector<double>& seconds : m_seconds) seconds.reserve(static_cast<std::size_t>(std::max(examinees, 0)));
}

namespace {

// Adds one examinee whose response to task k (1..n) `response(k)` gives.
template <typename ResponseOf>
void AddResponses(GroupCounts& counts, std::vector<std::vector<double>>& seconds, std::size_t n,
                  const ResponseOf& response) {
    std::size_t score = 0;
    for (std::size_t k = 1; k <= n; ++k)
        if (response(k).right) ++score;
    ++counts.examinees;
    ++counts.byScore[score];
    for (std::size_t k = 1; k <= n; ++k) {
        const Response r = response(k);
        if (!r.answered) continue;
        ++counts.answered[k];
        seconds[k].push_back(r.seconds);
        if (r.right) ++counts.rightByScore[k][score];
    }
}

}  // namespace

void GroupCounter::Add(const TaskTable& tasks) {
    const auto n = static_cast<std::size_t>(std::min(m_counts.tasks, TaskCount));
    AddResponses(m_counts, m_seconds, n, [&](std::size_t k) {
        const TaskResult& t = tasks[k];
        const Outcome outcome = OutcomeOf(static_cast<std::int32_t>(k), t.Answer);
        return Response{IsAnswered(outcome), IsRight(outcome), t.Seconds};
    });
}

void GroupCounter::Add(const std::vector<Response>& responses) {
    const auto n = std::min(static_cast<std::size_t>(m_counts.tasks), responses.size());
    AddResponses(m_counts, m_seconds, n, [&](std::size_t k) { return responses[k - 1]; });
}

GroupCounts GroupCounter::Counts() const {
    GroupCounts counts = m_counts;
    std::vector<double> seconds;
    for (std::size_t k = 1; k < m_seconds.size(); ++k) {
        seconds = m_seconds[k];
        if (seconds.empty()) continue;
        long double sum = 0;
        for (double s : seconds) sum += s;
        counts.meanSeconds[k] = static_cast<double>(sum / static_cast<long double>(seconds.size()));
        counts.medianSeconds[k] = Median(seconds);
    }
    return counts;
}

double InverseNormal(double p) {
    // A rational approximation good to about 1e-9 (P. J. Acklam), then two Halley steps on the
    // distribution function, which bring it to the precision of a double.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01,  -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    if (!(p > 0)) return -HUGE_VAL;
    if (!(p < 1)) return HUGE_VAL;
    constexpr double low = 0.02425;
    double x = 0;
    if (p < low || p > 1 - low) {
        const double q = std::sqrt(-2 * std::log(p < low ? p : 1 - p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
        if (p > low) x = -x;
    } else {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    for (int step = 0; step < 2; ++step) {
        const double e = 0.5 * std::erfc(-x / std::numbers::sqrt2) - p;
        const double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
        x = x - u / (1 + x * u / 2);
    }
    return x;
}

double PercentileRank(const std::vector<std::int32_t>& byScore, std::int32_t score) {
    std::int64_t below = 0, equal = 0, n = 0;
    for (std::size_t s = 0; s < byScore.size(); ++s) {
        n += byScore[s];
        if (static_cast<std::int32_t>(s) < score) below += byScore[s];
        if (static_cast<std::int32_t>(s) == score) equal = byScore[s];
    }
    if (n == 0) return 0;
    return static_cast<double>(100 * (static_cast<long double>(below) + equal / 2.0L) / n);
}

std::int32_t StanineOf(double percentileRank) {
    std::int32_t stanine = 1;
    for (double top : StanineTops)
        if (percentileRank >= top) ++stanine;
    return stanine;
}

double NormalizedT(double percentileRank) {
    const double z = std::clamp(InverseNormal(percentileRank / 100), -MaxDeviate, MaxDeviate);
    return 50 + 10 * z;
}

std::optional<ScoreNorm> GroupStatistics::NormOf(std::int32_t rawScore) const {
    if (!EnoughForNorms() || rawScore < 0 || rawScore > tasks) return std::nullopt;
    return norms[static_cast<std::size_t>(rawScore)];
}

GroupStatistics Analyse(const GroupCounts& counts) {
    const int top = counts.tasks;  // the highest score
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    GroupStatistics g;
    g.tasks = counts.tasks;
    g.distribution = counts.byScore;
    g.items.resize(at(top) + 1);
    std::int64_t n = 0;
    long double sum = 0;
    for (int s = 0; s <= top; ++s) {
        n += counts.byScore[at(s)];
        sum += static_cast<long double>(s) * counts.byScore[at(s)];
    }
    g.examinees = static_cast<std::int32_t>(n);
    for (int k = 1; k <= top; ++k) g.items[at(k)].task = k;
    if (n == 0) return g;
    const long double N = static_cast<long double>(n);

    const long double mean = sum / N;
    long double squares = 0;
    for (int s = 0; s <= top; ++s) {
        const long double dev = s - mean;
        squares += dev * dev * counts.byScore[at(s)];
    }
    const long double variance = squares / N;
    g.mean = static_cast<double>(mean);
    g.sd = static_cast<double>(std::sqrt(variance));

    // The median: the score in the middle of the ordered scores, or the mean of the two there.
    const auto scoreAt = [&](std::int64_t position) {
        std::int64_t seen = 0;
        for (int s = 0; s <= top; ++s) {
            seen += counts.byScore[at(s)];
            if (position < seen) return s;
        }
        return top;
    };
    g.median = (scoreAt((n - 1) / 2) + scoreAt(n / 2)) / 2.0;

    long double pq = 0;
    for (int k = 1; k <= top; ++k) {
        TaskAnalysis& t = g.items[at(k)];
        const std::vector<std::int32_t>& right = counts.rightByScore[at(k)];
        std::int64_t r = 0;
        for (int s = 0; s <= top; ++s) r += right[at(s)];
        t.right = static_cast<std::int32_t>(r);
        t.answered = counts.answered[at(k)];
        const long double p = static_cast<long double>(r) / N;
        t.p = static_cast<double>(p);
        t.answeredShare = static_cast<double>(t.answered / N);
        t.meanSeconds = counts.meanSeconds[at(k)];
        t.medianSeconds = counts.medianSeconds[at(k)];
        t.tooEasy = t.p > TooEasyAbove;
        t.tooHard = t.p < TooHardBelow;
        pq += p * (1 - p);

        // The task (1 right, 0 not) against the rest of the score: an examinee with score s has
        // s - 1 on the other tasks when right, s when not.
        if (r == 0 || r == n) {
            t.noCorrelation = NoCorrelation::TaskConstant;
            continue;
        }
        const long double restMean = (sum - static_cast<long double>(r)) / N;
        long double restSquares = 0, products = 0;
        int lowestRest = top + 1, highestRest = -1;
        for (int s = 0; s <= top; ++s) {
            const long double rightHere = right[at(s)];
            const long double wrongHere = counts.byScore[at(s)] - rightHere;
            const long double restRight = s - 1 - restMean, restWrong = s - restMean;
            restSquares += rightHere * restRight * restRight + wrongHere * restWrong * restWrong;
            products += rightHere * (1 - p) * restRight + wrongHere * (0 - p) * restWrong;
            if (rightHere > 0) lowestRest = std::min(lowestRest, s - 1), highestRest = std::max(highestRest, s - 1);
            if (wrongHere > 0) lowestRest = std::min(lowestRest, s), highestRest = std::max(highestRest, s);
        }
        if (lowestRest == highestRest) {
            t.noCorrelation = NoCorrelation::RestConstant;
            continue;
        }
        t.itemTotal = static_cast<double>(products / std::sqrt(p * (1 - p) * N * restSquares));
        t.weak = *t.itemTotal < WeakBelow;
    }

    if (n >= 2 && variance > 0 && top >= 2) {
        const long double k = top;
        const long double kr20 = k / (k - 1) * (1 - pq / variance);
        g.kr20 = static_cast<double>(kr20);
        g.sem = static_cast<double>(std::sqrt(variance) * std::sqrt(std::max(0.0L, 1 - kr20)));
    }

    if (n >= MinNormGroup) {
        for (int s = 0; s <= top; ++s) {
            ScoreNorm norm;
            norm.score = s;
            norm.count = counts.byScore[at(s)];
            norm.percentileRank = PercentileRank(counts.byScore, s);
            norm.stanine = StanineOf(norm.percentileRank);
            norm.t = NormalizedT(norm.percentileRank);
            g.norms.push_back(norm);
        }
    }
    return g;
}

}  // namespace exam
