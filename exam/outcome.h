#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "types.h"

namespace exam {

// What became of a task: the key's answer, another answer, or none. Every place that shows or
// counts outcomes (the score, the report, the archive's marks, the results list, the charts, the
// centre's copy) asks OutcomeOf and reads the table below, so that they cannot drift apart.
enum class Outcome : std::uint8_t { Right = 0, Wrong = 1, Unanswered = 2 };

// A task outside 1..TaskCount has no key: an answer to it is wrong.
constexpr Outcome OutcomeOf(std::int32_t task, std::int32_t answer) {
    if (answer == NoAnswer) return Outcome::Unanswered;
    if (task >= 1 && task <= TaskCount && answer == AnswerKey[static_cast<std::size_t>(task)])
        return Outcome::Right;
    return Outcome::Wrong;
}

// How each outcome is marked and counted.
struct OutcomeFacts {
    Outcome outcome;
    const char* mark;  // the report's and the archive's mark column
    bool answered;     // counts among the answered tasks, and its time in the mean
    bool right;        // counts among the right answers
};

inline constexpr std::array<OutcomeFacts, 3> Outcomes = {{
    {Outcome::Right, "+", true, true},
    {Outcome::Wrong, "-", true, false},
    {Outcome::Unanswered, " ", false, false},
}};

static_assert(Outcomes[0].outcome == Outcome::Right && Outcomes[1].outcome == Outcome::Wrong &&
                  Outcomes[2].outcome == Outcome::Unanswered,
              "the table is indexed by the outcome");

constexpr const OutcomeFacts& FactsOf(Outcome outcome) {
    return Outcomes[static_cast<std::size_t>(outcome)];
}
constexpr const char* MarkOf(Outcome outcome) { return FactsOf(outcome).mark; }
constexpr bool IsAnswered(Outcome outcome) { return FactsOf(outcome).answered; }
constexpr bool IsRight(Outcome outcome) { return FactsOf(outcome).right; }

// The same rule in SQL, for statements that count outcomes over stored task rows: `answer` and
// `key` are the row's answer and the key stored beside it (the key of its task when it was kept).
// OutcomeSql gives the Outcome's number; RightSql and AnsweredSql are true (1) or false (0) as
// the table above says.
std::string OutcomeSql(std::string_view answer, std::string_view key);
std::string RightSql(std::string_view answer, std::string_view key);
std::string AnsweredSql(std::string_view answer, std::string_view key);

}  // namespace exam
