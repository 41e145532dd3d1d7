#include "scoring.h"

#include <cmath>

#include "outcome.h"

namespace exam {

TestScore ScoreAnswers(const TaskTable& results) {
    static_assert(sizeof(long double) > sizeof(double), "extended precision is needed");
    TestScore score;
    for (int k = 1; k <= TaskCount; ++k)
        if (IsRight(OutcomeOf(k, results[k].Answer))) ++score.Correct;

    double s = 0.0;
    double q = 0.0;
    std::int32_t n = 0;
    for (int k = 1; k <= TaskCount; ++k) {
        if (!IsAnswered(OutcomeOf(k, results[k].Answer))) continue;
        const long double t = results[k].Seconds;
        s = static_cast<double>(static_cast<long double>(s) + t);
        q = static_cast<double>(t * t + static_cast<long double>(q));
        ++n;
    }
    score.Answered = n;

    if (n >= 2) {
        const long double ls = s;
        const long double r =
            (static_cast<long double>(n) * q - ls * ls) / static_cast<long double>(n * n);
        // equal times can leave a tiny negative remainder of rounding where the truth is 0
        score.SdSeconds = r < 0 ? 0.0 : static_cast<double>(std::sqrt(r));
    }
    if (n >= 1) score.MeanSeconds = static_cast<double>(static_cast<long double>(s) / n);
    if (score.MeanSeconds > 0)
        score.VariationPercent = static_cast<double>(100.0L * score.SdSeconds /
                                                     static_cast<long double>(score.MeanSeconds));
    return score;
}

}  // namespace exam
