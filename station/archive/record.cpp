#include "record.h"

#include "exam/outcome.h"
#include "station/sqlbase/sqlbase.h"

namespace archive {

QDateTime WallTime(const QDate& date, const QTime& time) { return sqlbase::WallTime(date, time); }

QString StatusKey(ExamStatus status) {
    switch (status) {
        case ExamStatus::InProgress: return QStringLiteral("in progress");
        case ExamStatus::Complete: return QStringLiteral("complete");
        case ExamStatus::Interrupted: return QStringLiteral("interrupted");
    }
    return {};
}

std::optional<ExamStatus> StatusFromKey(const QString& key) {
    for (ExamStatus s : {ExamStatus::InProgress, ExamStatus::Complete, ExamStatus::Interrupted})
        if (StatusKey(s) == key) return s;
    return std::nullopt;
}

QString StatusText(ExamStatus status) {
    switch (status) {
        case ExamStatus::InProgress: return QStringLiteral("идёт");
        case ExamStatus::Complete: return QStringLiteral("завершено");
        case ExamStatus::Interrupted: return QStringLiteral("прервано");
    }
    return {};
}

QString TaskMark(int task, int answer) {
    return QString::fromLatin1(exam::MarkOf(exam::OutcomeOf(task, answer)));
}

}  // namespace archive
