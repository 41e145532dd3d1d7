#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "exam/types.h"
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

// One snapshot of the archive at a path, read in steps over a read-only connection of its own:
// the list first, then, when wanted, every examination's tasks. What the steps read belongs to
// the same moment of the archive, however a station writes beside it. Made, used and destroyed
// on one thread.
class ListingSnapshot {
public:
    ListingSnapshot();
    ~ListingSnapshot();
    ListingSnapshot(const ListingSnapshot&) = delete;
    ListingSnapshot& operator=(const ListingSnapshot&) = delete;

    // Opens the archive and begins the snapshot; a missing file is an empty archive. Returns what
    // went wrong, empty on success.
    QString Open(const QString& path);
    // Every examination, newest first, as ReadExamSummaries gives them.
    QString ReadSummaries(std::vector<ExamSummary>& exams);
    // The recorded tasks of every examination that has any, in the order of the examinations'
    // numbers (oldest first): `each` gets the number and the table (tasks not recorded keep no
    // answer and no time).
    QString ReadTasks(const std::function<void(qint64 id, const exam::TaskTable& tasks)>& each);

private:
    struct Open_;
    std::unique_ptr<Open_> m_open;
};

}  // namespace archive
