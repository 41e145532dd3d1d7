#include "examlisting.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>

#include "exam/outcome.h"
#include "station/sqlbase/sqlbase.h"
#include "station/sqlbase/sqliterows.h"

namespace archive {

namespace {

using sqlbase::ErrorText;
using sqlbase::WallTimeFromText;

// Reads in one snapshot; the connection is read-only, so a station writing beside it is never
// held up by more than the reading of one snapshot.
// Whether the file holds the archive's tables: none in an empty file, an error for another database.
QString HasTables(QSqlDatabase& db, bool& tables) {
    tables = false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                               "name = 'examination'")) ||
        !q.next())
        return ErrorText(q.lastError());
    if (q.value(0).toInt() == 0) {
        q.finish();
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
            return ErrorText(q.lastError());
        return q.value(0).toInt() == 0 ? QString() : QStringLiteral("это не база результатов");
    }
    tables = true;
    return {};
}

QString ReadRows(QSqlDatabase& db, std::vector<ExamSummary>& rows) {
    // Ten thousand rows and more: stepped by SQLite itself rather than a QVariant per value.
    sqlbase::SqliteRows q(db);
    // Room for every row at once: ten thousand rows grown one by one move the whole list many times.
    if (QString error = q.Exec(QStringLiteral("SELECT count(*) FROM examination")); !error.isEmpty()) return error;
    if (!q.Next()) return q.Error();
    rows.reserve(static_cast<size_t>(std::max<qint64>(0, q.Integer(0))));
    if (QString error = q.Exec(QStringLiteral("SELECT id, code, name, identified_at, status, correct, answered, "
                                              "mean_seconds FROM examination ORDER BY id DESC"));
        !error.isEmpty())
        return error;
    std::unordered_map<qint64, size_t> unscored;
    while (q.Next()) {
        ExamSummary r;
        r.id = q.Integer(0);
        r.code = q.Text(1);
        r.name = q.Text(2);
        r.identifiedAt = WallTimeFromText(q.Text(3));
        r.status = StatusFromKey(q.Text(4)).value_or(ExamStatus::Interrupted);
        if (!q.IsNull(5) && r.status == ExamStatus::Complete) {
            r.correct = static_cast<int>(q.Integer(5));
            r.answered = static_cast<int>(q.Integer(6));
            if (r.answered > 0) r.meanSeconds = q.Real(7);
        } else {
            unscored.emplace(r.id, rows.size());
        }
        rows.push_back(std::move(r));
    }
    if (!q.Error().isEmpty()) return q.Error();
    if (unscored.empty()) return {};
    // Examinations without a stored score: what their recorded tasks give so far.
    // Their tasks are found by number: the task table is never scanned for a few examinations.
    static const QString unscoredTotals =
        QStringLiteral("SELECT t.examination_id, sum(%1), sum(%2), avg(CASE WHEN %2 THEN t.seconds END) "
                       "FROM task_result t WHERE t.examination_id IN "
                       "(SELECT id FROM examination WHERE status <> 'complete' OR correct IS NULL) "
                       "GROUP BY t.examination_id")
            .arg(QString::fromStdString(exam::RightSql("t.answer", "t.answer_key")),
                 QString::fromStdString(exam::AnsweredSql("t.answer", "t.answer_key")));
    if (QString error = q.Exec(unscoredTotals); !error.isEmpty()) return error;
    while (q.Next()) {
        const auto found = unscored.find(q.Integer(0));
        if (found == unscored.end()) continue;
        ExamSummary& r = rows[found->second];
        r.correct = static_cast<int>(q.Integer(1));
        r.answered = static_cast<int>(q.Integer(2));
        if (!q.IsNull(3)) r.meanSeconds = q.Real(3);
    }
    return q.Error();
}

QString ReadTaskRows(QSqlDatabase& db, const std::function<void(qint64, const exam::TaskTable&)>& each) {
    // Every task of every examination, some two hundred thousand rows: stepped by SQLite itself.
    sqlbase::SqliteRows q(db);
    // The examination and the task in one number: a column less on each of the many rows.
    if (QString error = q.Exec(QStringLiteral("SELECT examination_id * 32 + task, answer, seconds FROM task_result "
                                              "ORDER BY examination_id, task"));
        !error.isEmpty())
        return error;
    qint64 id = 0;
    exam::TaskTable tasks{};
    bool any = false;
    while (q.Next()) {
        const qint64 key = q.Integer(0);
        const qint64 exam = key >> 5;
        const int k = static_cast<int>(key & 31);
        if (any && exam != id) {
            each(id, tasks);
            tasks = exam::TaskTable{};
        }
        id = exam;
        any = true;
        if (k >= 1 && k <= exam::TaskCount)
            tasks[static_cast<std::size_t>(k)] = exam::TaskResult{q.Real(2), static_cast<int>(q.Integer(1))};
    }
    if (!q.Error().isEmpty()) return q.Error();
    if (any) each(id, tasks);
    return {};
}

}  // namespace

struct ListingSnapshot::Open_ {
    sqlbase::Connection connection{"archive-list"};
    bool tables = false;
};

ListingSnapshot::ListingSnapshot() = default;

ListingSnapshot::~ListingSnapshot() {
    if (m_open && m_open->connection.Added()) m_open->connection.Db().rollback();
}

QString ListingSnapshot::Open(const QString& path) {
    m_open = std::make_unique<Open_>();
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (info.isDir()) return QStringLiteral("на этом месте папка, а не файл базы");
    sqlbase::SqliteOptions options;
    options.readOnly = true;
    // Mapped rather than read page by page: the list scans the whole examination table.
    options.mmapBytes = 268435456;
    QString error = sqlbase::OpenSqlite(m_open->connection, path, options);
    if (!error.isEmpty()) return error;
    QSqlDatabase db = m_open->connection.Db();
    if (!db.transaction()) return ErrorText(db.lastError());
    return HasTables(db, m_open->tables);
}

QString ListingSnapshot::ReadSummaries(std::vector<ExamSummary>& exams) {
    exams.clear();
    if (!m_open || !m_open->tables) return {};
    QSqlDatabase db = m_open->connection.Db();
    const QString error = ReadRows(db, exams);
    if (!error.isEmpty()) exams.clear();
    return error;
}

QString ListingSnapshot::ReadTasks(const std::function<void(qint64, const exam::TaskTable&)>& each) {
    if (!m_open || !m_open->tables) return {};
    QSqlDatabase db = m_open->connection.Db();
    return ReadTaskRows(db, each);
}

QString ReadExamSummaries(const QString& path, std::vector<ExamSummary>& exams) {
    exams.clear();
    ListingSnapshot snapshot;
    QString error = snapshot.Open(path);
    if (error.isEmpty()) error = snapshot.ReadSummaries(exams);
    return error;
}

}  // namespace archive
