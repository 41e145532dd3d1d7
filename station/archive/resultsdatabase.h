#pragma once

#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "record.h"
#include "schema.h"
#include "station/sqlbase/sqlbase.h"

namespace archive {

// The SQLite database of all examinations: one row per examination, one per task and one per
// step of the examinee's path. Every write is one transaction; every method returns an empty
// text on success and else what went wrong, in words a psychologist can pass on.
//
// The file carries the archive's mark (SQLite's application id) and its schema version. An
// archive of the first version, which had no mark, is brought up to the current one in place
// when opened for writing, in one transaction; read-only, it is read as it is. Any other
// database is refused and left untouched.
class ResultsDatabase {
public:
    enum class Mode { ReadWrite, ReadOnly };

    static constexpr int SchemaVersion = schema::Version;
    static constexpr qint32 ApplicationId = schema::ApplicationId;

    ResultsDatabase();
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    // Read-write creates the file (readable by the user only) and its folder when missing, and
    // removes it again when it could not be set up. Read-only writes nothing, so that a reader
    // can stay open beside a running station.
    QString Open(const QString& path, Mode mode = Mode::ReadWrite);
    void Close();
    bool IsOpen() const { return m_open; }
    const QString& Path() const { return m_path; }

    // The schema version of the open file: 0 while nothing has been recorded in it.
    int Version() const { return m_version; }

    // Writes the whole record, its path included, and gives it its id. The revision and the
    // session are stored as the record gives them.
    QString Insert(ExamRecord& record);
    // Brings the stored row up to the record: every field of the examination, and the tasks
    // whose answer or time differ from `stored` (what the database held until now), and the steps
    // of the path the database does not hold yet. A durable
    // update reaches the disk before it returns; the others may wait for the next checkpoint,
    // which a crash of the program does not lose.
    QString Update(const ExamRecord& record, const exam::TaskTable& stored, bool durable = false);

    QString Load(qint64 id, std::optional<ExamRecord>& record);
    // Every examination in the order of identification, with its tasks, and with its report
    // and its path unless they are not wanted.
    QString ForEach(const std::function<void(const ExamRecord&)>& visit, bool withReport = true,
                    bool withPath = true);

private:
    QString Fail(const QString& what, const QSqlQuery& query);
    QString Connect(Mode mode, bool unchanging);
    QString Prepare();
    QString RunInTransaction(const std::function<QString()>& body);
    QString WriteSteps(qint64 id, const std::vector<exam::PathStep>& path, std::size_t from);

    sqlbase::Connection m_connection;
    QString m_path;
    bool m_open = false;
    int m_version = 0;
    std::optional<QSqlQuery> m_insertExam, m_insertTask, m_updateExam, m_updateTask;
    std::optional<QSqlQuery> m_insertStep, m_storedSteps;
};

}  // namespace archive
