#include "outcome.h"

namespace exam {

namespace {

// The outcomes of the table that have the wanted fact, as an SQL list "(0, 1)".
template <typename Fact>
std::string OutcomesWhere(Fact fact) {
    std::string list;
    for (const OutcomeFacts& f : Outcomes)
        if (fact(f)) list += (list.empty() ? "" : ", ") + std::to_string(static_cast<int>(f.outcome));
    return "(" + list + ")";
}

}  // namespace

std::string OutcomeSql(std::string_view answer, std::string_view key) {
    const std::string a(answer), k(key);
    return "(CASE WHEN " + a + " = " + std::to_string(NoAnswer) + " THEN " +
           std::to_string(static_cast<int>(Outcome::Unanswered)) + " WHEN " + a + " = " + k +
           " THEN " + std::to_string(static_cast<int>(Outcome::Right)) + " ELSE " +
           std::to_string(static_cast<int>(Outcome::Wrong)) + " END)";
}

std::string RightSql(std::string_view answer, std::string_view key) {
    return "(" + OutcomeSql(answer, key) + " IN " +
           OutcomesWhere([](const OutcomeFacts& f) { return f.right; }) + ")";
}

std::string AnsweredSql(std::string_view answer, std::string_view key) {
    return "(" + OutcomeSql(answer, key) + " IN " +
           OutcomesWhere([](const OutcomeFacts& f) { return f.answered; }) + ")";
}

}  // namespace exam
