#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "exam/types.h"

namespace archive {

// A reading of the station's wall clock: the local date and time as the clock showed them, kept
// as they are, with no time zone to convert through.
QDateTime WallTime(const QDate& date, const QTime& time);

enum class ExamStatus { InProgress, Complete, Interrupted };

// The status as the database stores it.
QString StatusKey(ExamStatus status);
std::optional<ExamStatus> StatusFromKey(const QString& key);
// The status as the psychologist reads it.
QString StatusText(ExamStatus status);

// One examination as the archive keeps it.
struct ExamRecord {
    qint64 id = 0;
    QString code;
    QString name;
    QDateTime identifiedAt;                   // local time
    std::optional<double> instructionSeconds;  // once the test has started
    std::optional<QDateTime> endTime;          // at the time-out
    ExamStatus status = ExamStatus::InProgress;
    int currentTask = 1;
    std::optional<exam::TestScore> score;  // complete examinations only
    QStringList report;                    // complete examinations only
    QString reportFile;                    // where the report file went, if it was written
    exam::TaskTable tasks{};
    // The running station that holds the record (lease id), empty when none.
    QString session;
    bool pathRecorded = false;         // false for examinations kept before the path was recorded
    std::vector<exam::PathStep> path;  // in order of occurrence
    qint64 revision = 0;               // grows by one with every stored change of the record
};

// The key's mark of an answer: "+" right, "-" wrong, " " none (exam::Outcomes).
QString TaskMark(int task, int answer);

}  // namespace archive
