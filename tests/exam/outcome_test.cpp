// The one rule of a task's outcome and the table of what each outcome is marked and counted as.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exam/outcome.h"
#include "exam/scoring.h"

namespace {

using exam::Outcome;

// Every task, and answers inside and outside 1..5.
TEST(OutcomeOf, RightOnlyForTheKeyNoneOnlyForNoAnswer) {
    for (int task = 1; task <= exam::TaskCount; ++task)
        for (int answer = -1; answer <= 6; ++answer) {
            SCOPED_TRACE("task " + std::to_string(task) + " answer " + std::to_string(answer));
            const Outcome o = exam::OutcomeOf(task, answer);
            if (answer == exam::NoAnswer)
                EXPECT_EQ(o, Outcome::Unanswered);
            else if (answer == exam::AnswerKey[task])
                EXPECT_EQ(o, Outcome::Right);
            else
                EXPECT_EQ(o, Outcome::Wrong);
        }
}

TEST(OutcomeOf, ATaskWithoutAKeyIsNeverRight) {
    for (int task : {0, -1, exam::TaskCount + 1, 1000})
        for (int answer = 1; answer <= exam::AnswerCount; ++answer)
            EXPECT_EQ(exam::OutcomeOf(task, answer), Outcome::Wrong) << task << " " << answer;
    EXPECT_EQ(exam::OutcomeOf(0, exam::NoAnswer), Outcome::Unanswered);
}

TEST(Outcomes, MarksAndCounts) {
    struct Case {
        Outcome outcome;
        std::string mark;
        bool answered, right;
    };
    // What the report's column and the score have always shown.
    for (const Case& c : {Case{Outcome::Right, "+", true, true}, Case{Outcome::Wrong, "-", true, false},
                          Case{Outcome::Unanswered, " ", false, false}}) {
        EXPECT_EQ(exam::MarkOf(c.outcome), c.mark);
        EXPECT_EQ(exam::IsAnswered(c.outcome), c.answered);
        EXPECT_EQ(exam::IsRight(c.outcome), c.right);
    }
}

// The score counts what the table says, for a table with every outcome.
TEST(Outcomes, TheScoreCountsAsTheTableSays) {
    exam::TaskTable t{};
    int right = 0, answered = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const int answer = k % 3 == 0 ? exam::NoAnswer : k % 3 == 1 ? exam::AnswerKey[k] : exam::AnswerKey[k] % 5 + 1;
        t[k] = {1.0 * k, answer};
        right += exam::IsRight(exam::OutcomeOf(k, answer));
        answered += exam::IsAnswered(exam::OutcomeOf(k, answer));
    }
    const exam::TestScore s = exam::ScoreAnswers(t);
    EXPECT_EQ(s.Correct, right);
    EXPECT_EQ(s.Answered, answered);
    EXPECT_EQ(right, 7);
    EXPECT_EQ(answered, 14);
}

}  // namespace
