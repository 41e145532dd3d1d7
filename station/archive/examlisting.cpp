#include "examlisting.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>

#include "exam/outcome.h"
#include "station/sqlbase/sqlbase.h"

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
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Room for every row at once: ten thousand rows grown one by one move the whole list many times.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM examination")) || !q.next())
        return ErrorText(q.lastError());
    rows.reserve(static_cast<size_t>(std::max<qint64>(0, q.value(0).toLongLong())));
    q.finish();
    if (!q.exec(QStringLiteral("SELECT id, code, name, identified_at, status, correct, answered, "
                               "mean_seconds FROM examination ORDER BY id DESC")))
        return ErrorText(q.lastError());
    std::unordered_map<qint64, size_t> unscored;
    while (q.next()) {
        ExamSummary r;
        r.id = q.value(0).toLongLong();
        r.code = q.value(1).toString();
        r.name = q.value(2).toString();
        r.identifiedAt = WallTimeFromText(q.value(3).toString());
        r.status = StatusFromKey(q.value(4).toString()).value_or(ExamStatus::Interrupted);
        if (!q.value(5).isNull() && r.status == ExamStatus::Complete) {
            r.correct = q.value(5).toInt();
            r.answered = q.value(6).toInt();
            if (r.answered > 0) r.meanSeconds = q.value(7).toDouble();
        } else {
            unscored.emplace(r.id, rows.size());
        }
        rows.push_back(std::move(r));
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
    q.finish();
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
    if (!q.exec(unscoredTotals)) return ErrorText(q.lastError());
    while (q.next()) {
        const auto found = unscored.find(q.value(0).toLongLong());
        if (found == unscored.end()) continue;
        ExamSummary& r = rows[found->second];
        r.correct = q.value(1).toInt();
        r.answered = q.value(2).toInt();
        if (!q.value(3).isNull()) r.meanSeconds = q.value(3).toDouble();
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
    return {};
}


QString ReadTaskRows(QSqlDatabase& db, const std::function<void(qint64, const exam::TaskTable&)>& each) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The examination and the task in one number: a column less on each of the many rows.
    if (!q.exec(QStringLiteral("SELECT examination_id * 32 + task, answer, seconds FROM task_result "
                               "ORDER BY examination_id, task")))
        return ErrorText(q.lastError());
    qint64 id = 0;
    exam::TaskTable tasks{};
    bool any = false;
    while (q.next()) {
        const qint64 key = q.value(0).toLongLong();
        const qint64 exam = key >> 5;
        const int k = static_cast<int>(key & 31);
        if (any && exam != id) {
            each(id, tasks);
            tasks = exam::TaskTable{};
        }
        id = exam;
        any = true;
        if (k >= 1 && k <= exam::TaskCount)
            tasks[static_cast<std::size_t>(k)] = exam::TaskResult{q.value(2).toDouble(), q.value(1).toInt()};
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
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
