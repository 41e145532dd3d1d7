#pragma once

// The norm group and its statistics as the results window, its printed page and the command line
// show them: which examinations of an archive are in the group, what it is called, and its tables
// as text and as CSV.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

#include "exam/norms.h"
#include "station/archive/examlisting.h"
#include "station/archive/record.h"

namespace results {

// One examination of an archive as the statistics need it.
struct GroupExam {
    qint64 id = 0;
    QString code;
    QDateTime identifiedAt;
    bool complete = false;
    exam::TaskTable tasks{};
    exam::GroupRole role = exam::GroupRole::NotCounted;
};

// Every examination of this station's archive at `path`, with its tasks and its role in a group
// (read-only; a missing file is an empty archive). Returns what went wrong, empty on success.
QString ReadGroupExams(const QString& path, std::vector<GroupExam>& exams);
// Gives each examination its role: the first completed examination of a code counts.
void AssignRoles(std::vector<GroupExam>& exams);
// Reads the tasks of `exams` (newest first, as the archive lists them) from the snapshot; an
// examination without recorded tasks keeps none.
QString ReadGroupTasks(archive::ListingSnapshot& snapshot, std::vector<GroupExam>& exams);

// The examinations of the archive with the statistics of any narrowing of them. The counts of
// the whole archive are made with the group (on the thread that reads it), so that a window
// opening on the whole list has its norms without counting them on its own thread.
class LocalGroup {
public:
    explicit LocalGroup(std::vector<GroupExam> exams = {});
    const std::vector<GroupExam>& Exams() const { return m_exams; }
    // The role of an examination; NotCounted for an unknown one.
    exam::GroupRole RoleOf(qint64 id) const;
    // The counts of the examinations among `ids` that count. They depend on which examinations
    // are among `ids`, not on their order (nor on an id given twice).
    exam::GroupCounts Count(const std::vector<qint64>& ids, int* retests = nullptr,
                            std::optional<QDate>* first = nullptr, std::optional<QDate>* last = nullptr) const;

private:
    struct Counted {
        exam::GroupCounts counts;
        int retests = 0;
        std::optional<QDate> first, last;
    };
    // The counts of the examinations marked in `chosen` (by their place in m_exams), in the
    // group's own order.
    Counted CountChosen(const std::vector<char>& chosen) const;

    std::vector<GroupExam> m_exams;
    std::unordered_map<qint64, std::size_t> m_index;
    Counted m_whole;  // of every examination
};

// How the list is narrowed: the dates of identification (an invalid one leaves that end open) and
// the search text.
struct GroupFilter {
    QDate from, to;
    QString text;
};

// What a group is, for the sentence that goes with every figure computed on it.
struct GroupDescription {
    int examinees = 0;
    int retests = 0;          // left out as retests
    bool allStations = false;
    std::optional<QDate> first, last;  // the dates of the group's examinations
    QString search;           // the list's search text, if any
};

// "по 214 завершённым обследованиям всех станций, 01.09.2026–15.12.2026"
QString GroupText(const GroupDescription& group, const QLocale& locale);
// The sentence said instead of ranks when the group is too small.
QString TooFewText(const GroupDescription& group, const QLocale& locale);

// The chosen examination's place: "12 верных из 20 · ПР 57,2 · стэнайн 5 · T 51,8"; without ranks
// when the group is too small.
QString ScoreLine(const exam::GroupStatistics& statistics, int rawScore, const QLocale& locale);
// The same with the group: the line above a report and on its printed page.
QString NormSentence(const exam::GroupStatistics& statistics, const GroupDescription& group,
                     int rawScore, const QLocale& locale);

// The sentence placing an examination in the group: its raw score, percentile rank, stanine and T
// with the group they were computed on; for an examination that was not completed, or a retest,
// what that means for its ranks.
QString PlacementSentence(const exam::GroupStatistics& statistics, const GroupDescription& group, int rawScore,
                          bool complete, bool retest, const QLocale& locale);
// What is said instead when the group could not be read.
QString NormsFailedText(const QString& error);
// The placement of `record` in the group of the station's whole archive at `databasePath` (its
// completed examinations, the first of each code, at any date), as the page written from the
// command line prints it.
QString ArchivePlacement(const QString& databasePath, const archive::ExamRecord& record, const QLocale& locale);

// Numbers as the tables show them.
QString Decimal(double value, int decimals, const QLocale& locale);
// What a task's correlation column says: the number or why there is none.
QString CorrelationText(const exam::TaskAnalysis& task, const QLocale& locale);
// The marks of a task in words ("слишком лёгкое; слабо различает"), empty when none.
QString MarksText(const exam::TaskAnalysis& task);

// The whole statistics as lines for a terminal.
QStringList StatisticsLines(const exam::GroupStatistics& statistics, const GroupDescription& group,
                            const QLocale& locale);
// The task table and the conversion table as CSV in the form of the archive's export (UTF-8 with
// a byte order mark, the locale's separators, CR LF).
QByteArray StatisticsCsv(const exam::GroupStatistics& statistics, const GroupDescription& group,
                         const QLocale& locale);
// Writes it to `path` whole or not at all; returns what went wrong, empty on success.
QString WriteStatisticsCsv(const QString& path, const exam::GroupStatistics& statistics,
                           const GroupDescription& group, const QLocale& locale);

}  // namespace results
