#pragma once

#include <QLocale>
#include <QString>

#include <vector>

#include "station/archive/record.h"

namespace results {

// One labelled figure of an examination for a reader who does not know the report's lines by
// heart: "Верных ответов" — "11 из 15 отвеченных".
struct SummaryItem {
    QString key;    // a name for the item that does not change with the wording: Correct, Answered…
    QString label;
    QString value;
};

// The figures of an examination: how many answers are right of those given, how many tasks were
// answered of the 20, the mean and the spread of the time per answered task, and the task on
// screen when the test ended (or was cut short). An examination still in progress shows how far
// it has come, and nothing of the key.
std::vector<SummaryItem> SummaryOf(const archive::ExamRecord& record, const QLocale& locale = QLocale::system());

}  // namespace results
