#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "record.h"

namespace archive {

// One examination as a list of the archive shows it: no tasks, no report, no path.
struct ExamSummary {
    qint64 id = 0;
    QDateTime identifiedAt;  // the station's wall-clock reading
    QString code;
    QString name;
    ExamStatus status = ExamStatus::InProgress;
    int correct = -1;   // -1: nothing recorded
    int answered = -1;
    std::optional<double> meanSeconds;  // of the answered tasks
};

// Reads every examination of the archive at `path` over a read-only connection of its own, in
// one snapshot, newest first. Completed examinations carry their stored score; the others what
// their recorded tasks give. Returns what went wrong, empty on success; a missing file is an
// empty archive. Safe on any thread: the connection lives and dies inside the call.
QString ReadExamSummaries(const QString& path, std::vector<ExamSummary>& exams);

}  // namespace archive
