#include "centralstats.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "connection.h"
#include "exam/outcome.h"
#include "station/sqlbase/sqlbase.h"

namespace central {

namespace {

using sqlbase::ErrorText;

// A task is right and answered as the score counts it (exam/outcome.h).
QString Right() { return QString::fromStdString(exam::RightSql("t.answer", "t.answer_key")); }
QString Answered() { return QString::fromStdString(exam::AnsweredSql("t.answer", "t.answer_key")); }

// The group: of every code's completed examinations, the first (by the time of identification,
// then the centre's number) counts; the others are retests. The filter narrows both. The score
// is the one stored with the completed examination.
constexpr const char* GroupCte = R"(
    WITH firsts AS (
        SELECT DISTINCT ON (code) id FROM examination WHERE status = 'complete'
        ORDER BY code, identified_at, id),
    picked AS (
        SELECT e.id, e.identified_at, e.correct, e.id IN (SELECT id FROM firsts) AS first
        FROM examination e
        WHERE e.status = 'complete'
            AND (CAST(:from AS timestamp) IS NULL OR e.identified_at >= CAST(:from2 AS timestamp))
            AND (CAST(:to AS timestamp) IS NULL
                 OR e.identified_at < CAST(:to2 AS timestamp) + interval '1 day')
            AND (:text = '' OR strpos(lower(e.code COLLATE "und-x-icu"), :text2) > 0
                 OR strpos(lower(e.name COLLATE "und-x-icu"), :text3) > 0
                 OR strpos(lower(e.station_name COLLATE "und-x-icu"), :text4) > 0)),
    grp AS (
        SELECT p.id, p.identified_at, COALESCE(p.correct,
            (SELECT count(*) FROM task_result t WHERE t.examination_id = p.id AND %1)) AS score
        FROM picked p WHERE p.first)
)";

// The examinees of each score; the retests left out and the dates of the group.
constexpr const char* ScoresQuery = R"(
    SELECT 0, CAST(score AS bigint), count(*), NULL::bigint, NULL::bigint FROM grp GROUP BY score
    UNION ALL
    SELECT 1, (SELECT count(*) FROM picked WHERE NOT first), count(*),
        CAST(EXTRACT(EPOCH FROM min(identified_at)) * 1000 AS bigint),
        CAST(EXTRACT(EPOCH FROM max(identified_at)) * 1000 AS bigint) FROM grp
)";

// Per task and score the right answers (kind 0), per task the answered ones and their seconds
// (kind 1).
constexpr const char* TasksQuery = R"(
    , cells AS MATERIALIZED (
        SELECT t.task, g.score, %1 AS is_right, %2 AS is_answered, t.seconds
        FROM grp g JOIN task_result t ON t.examination_id = g.id
        WHERE t.task BETWEEN 1 AND %3)
    SELECT 0, task, score, count(*) FILTER (WHERE is_right), NULL::double precision, NULL::double precision
    FROM cells GROUP BY task, score
    UNION ALL
    SELECT 1, task, NULL, count(*), avg(seconds), percentile_cont(0.5) WITHIN GROUP (ORDER BY seconds)
    FROM cells WHERE is_answered GROUP BY task
)";

void BindFilter(QSqlQuery& q, const CentralGroupFilter& filter) {
    const QVariant none(QMetaType::fromType<QString>());
    const QVariant from = filter.from.isValid() ? QVariant(filter.from.toString(Qt::ISODate)) : none;
    const QVariant to = filter.to.isValid() ? QVariant(filter.to.toString(Qt::ISODate)) : none;
    // Never a null text: the driver would send NULL, which matches nothing.
    const QString text = filter.text.isEmpty() ? QStringLiteral("") : filter.text.trimmed().toLower();
    q.bindValue(QStringLiteral(":from"), from);
    q.bindValue(QStringLiteral(":from2"), from);
    q.bindValue(QStringLiteral(":to"), to);
    q.bindValue(QStringLiteral(":to2"), to);
    q.bindValue(QStringLiteral(":text"), text);
    q.bindValue(QStringLiteral(":text2"), text);
    q.bindValue(QStringLiteral(":text3"), text);
    q.bindValue(QStringLiteral(":text4"), text);
}

QString Read(QSqlDatabase& db, const CentralGroupFilter& filter, CentralGroup& group) {
    const QString cte = QString::fromLatin1(GroupCte).arg(Right());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(cte + QString::fromLatin1(ScoresQuery))) return ErrorText(q.lastError());
    BindFilter(q, filter);
    if (!q.exec()) return ErrorText(q.lastError());
    exam::GroupCounts& counts = group.counts;
    while (q.next()) {
        if (q.value(0).toInt() == 0) {
            const qint64 score = q.value(1).toLongLong();
            if (score < 0 || score > counts.tasks) return QStringLiteral("балл %1 вне шкалы").arg(score);
            counts.byScore[static_cast<std::size_t>(score)] = q.value(2).toInt();
            counts.examinees += q.value(2).toInt();
        } else {
            group.retests = q.value(1).toInt();
            if (!q.value(3).isNull()) {
                group.first = QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong(), Qt::UTC).date();
                group.last = QDateTime::fromMSecsSinceEpoch(q.value(4).toLongLong(), Qt::UTC).date();
            }
        }
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());

    if (!q.prepare(cte + QString::fromLatin1(TasksQuery)
                             .arg(Right(), Answered())
                             .arg(counts.tasks)))
        return ErrorText(q.lastError());
    BindFilter(q, filter);
    if (!q.exec()) return ErrorText(q.lastError());
    while (q.next()) {
        const auto task = static_cast<std::size_t>(q.value(1).toInt());
        if (q.value(0).toInt() == 0) {
            const qint64 score = q.value(2).toLongLong();
            if (score < 0 || score > counts.tasks) return QStringLiteral("балл %1 вне шкалы").arg(score);
            counts.rightByScore[task][static_cast<std::size_t>(score)] = q.value(3).toInt();
        } else {
            counts.answered[task] = q.value(3).toInt();
            if (!q.value(4).isNull()) counts.meanSeconds[task] = q.value(4).toDouble();
            if (!q.value(5).isNull()) counts.medianSeconds[task] = q.value(5).toDouble();
        }
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
    return {};
}

}  // namespace

QString ReadCentralGroup(const QString& connectionText, const CentralGroupFilter& filter, CentralGroup& group) {
    group = CentralGroup{};
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)");
    sqlbase::Connection connection("central-stats");
    QString error;
    {
        QSqlDatabase db = connection.Add(QStringLiteral("QPSQL"));
        error = Configure(db, ParseConnectionString(connectionText));
        if (error.isEmpty() && !db.open()) error = ErrorText(db.lastError());
        if (error.isEmpty()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SET TIME ZONE 'UTC'"))) error = ErrorText(q.lastError());
        }
        // Both statements see the same snapshot.
        if (error.isEmpty() && !db.transaction()) error = ErrorText(db.lastError());
        if (error.isEmpty()) {
            QSqlQuery set(db);
            set.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            // The medians sort every answered task's seconds: in memory, not in files on the disk.
            set.exec(QStringLiteral("SET LOCAL work_mem = '256MB'"));
            // Compiling the plan (JIT) would cost seconds where running it costs a fraction of one.
            set.exec(QStringLiteral("SET LOCAL jit = off"));
            error = Read(db, filter, group);
            db.rollback();
        }
    }
    connection.Remove();
    if (!error.isEmpty()) group = CentralGroup{};
    return error;
}

}  // namespace central
