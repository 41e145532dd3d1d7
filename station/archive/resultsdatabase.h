#pragma once

#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "record.h"

namespace archive {

// The SQLite database of all examinations: one row per examination and one per task. Every
// write is one transaction; every method returns an empty text on success and else what went
// wrong, in words a psychologist can pass on.
class ResultsDatabase {
public:
    enum class Mode { ReadWrite, ReadOnly };

    ResultsDatabase();
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    // Read-write creates the file (readable by the user only) and its folder when missing.
    QString Open(const QString& path, Mode mode = Mode::ReadWrite);
    void Close();
    bool IsOpen() const { return m_open; }
    const QString& Path() const { return m_path; }

    // Writes the whole record and gives it its id.
    QString Insert(ExamRecord& record);
    // Brings the stored row up to the record: every field of the examination, and the tasks
    // whose answer or time differ from `stored` (what the database held until now). A durable
    // update reaches the disk before it returns; the others may wait for the next checkpoint,
    // which a crash of the program does not lose.
    QString Update(const ExamRecord& record, const exam::TaskTable& stored, bool durable = false);
    // The start-up check: a record still in progress belongs to a run that ended without
    // closing it (a crash, a power cut) and becomes interrupted.
    QString MarkUnfinishedInterrupted(int* count = nullptr);

    QString Load(qint64 id, std::optional<ExamRecord>& record);
    // Every examination in the order of identification, with its tasks, and with its report
    // unless that is not wanted.
    QString ForEach(const std::function<void(const ExamRecord&)>& visit, bool withReport = true);

private:
    QString Fail(const QString& what, const QSqlQuery& query);
    QString Prepare();
    QString RunInTransaction(const std::function<QString()>& body);

    QString m_connection;
    QString m_path;
    bool m_open = false;
    std::optional<QSqlQuery> m_insertExam, m_insertTask, m_updateExam, m_updateTask;
};

}  // namespace archive
