#pragma once

// Examinations of known content for the results window's tests, kept in a real SQLite archive.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <vector>

#include "station/archive/record.h"
#include "station/archive/resultsdatabase.h"

namespace results {
class ResultsWindow;
}

namespace resultstest {

// Until the window has read what it asked for (the list, the chosen examination): false when
// that took longer than a generous limit.
bool Settled(results::ResultsWindow& window);

// The worked example of a report: 15 of 20 tasks answered, 11 right, the time-out on task 18.
archive::ExamRecord WorkedExample(const QLocale& locale);
// The same examination of another examinee.
archive::ExamRecord WorkedExample(const QLocale& locale, const QString& code, const QString& name);

// A path for the worked example: in order through 1..17 with an answer on each answered task,
// back to task 3 to change its answer, then on to 18 until the time-out.
std::vector<exam::PathStep> WorkedPath();

// An examination left at task `current` after `answered` answers (first tasks, all right).
archive::ExamRecord Unfinished(archive::ExamStatus status, const QString& code, const QString& name,
                               const QDateTime& at, int answered, int current);

// A completed examination with answers 1..n right and the rest unanswered, scored, with a report.
archive::ExamRecord Completed(const QString& code, const QString& name, const QDateTime& at,
                              int right, int wrong, double secondsEach, const QLocale& locale);

// Writes the records to a new archive at `path`; fails the test on an error.
void WriteArchive(const QString& path, std::vector<archive::ExamRecord>& records);

}  // namespace resultstest
