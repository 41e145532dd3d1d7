#include "centralstats.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include "connection.h"
#include "station/sqlbase/sqlbase.h"

namespace central {

namespace {

using sqlbase::ErrorText;

// The group: of every code's completed examinations, the first (by the time of identification,
// then the centre's number) counts; the others are retests. The filter narrows both. Each
// examination is read through its summary: the score, the tasks right as bits, the seconds of
// each task answered (none where it was not); one row per examination, and each statement below
// reads them once, with nothing kept in between.
constexpr const char* GroupCte = R"(
    WITH firsts AS (
        SELECT DISTINCT ON (code) id FROM examination WHERE status = 'complete'
        ORDER BY code, identified_at, id),
    picked AS (
        SELECT e.identified_at, e.summary_score, e.summary_right, %1,
            e.id IN (SELECT id FROM firsts) AS first
        FROM examination e
        WHERE e.status = 'complete'
            AND (CAST(:from AS timestamp) IS NULL OR e.identified_at >= CAST(:from2 AS timestamp))
            AND (CAST(:to AS timestamp) IS NULL
                 OR e.identified_at < CAST(:to2 AS timestamp) + interval '1 day')
            AND (:text = '' OR strpos(replace(lower(e.code COLLATE "und-x-icu"), chr(1105), chr(1077)), :text2) > 0
                 OR strpos(replace(lower(e.name COLLATE "und-x-icu"), chr(1105), chr(1077)), :text3) > 0
                 OR strpos(replace(lower(e.station_name COLLATE "und-x-icu"), chr(1105), chr(1077)), :text4) > 0))
)";

// Per score, of the group (first) and of the retests: the examinations, per task those right,
// and the dates of the first and the last.
constexpr const char* ScoresQuery = R"(
    SELECT first, summary_score, count(*), CAST(ARRAY[%1] AS text),
        CAST(EXTRACT(EPOCH FROM min(identified_at)) * 1000 AS bigint),
        CAST(EXTRACT(EPOCH FROM max(identified_at)) * 1000 AS bigint)
    FROM picked GROUP BY first, summary_score
)";

// Of the group, per task: those who answered, the mean and the median of their seconds.
constexpr const char* TimesQuery = R"(
    SELECT CAST(ARRAY[%1] AS text), CAST(ARRAY[%2] AS text), CAST(ARRAY[%3] AS text)
    FROM picked WHERE first
)";

struct Queries {
    QString scores, times;
};

Queries QueryTexts(int tasks) {
    QStringList columns, right, answered, mean, median;
    for (int k = 1; k <= tasks; ++k) {
        const QString seconds = QStringLiteral("summary_seconds_%1").arg(k);
        columns << QStringLiteral("e.") + seconds;
        right << QStringLiteral("sum((summary_right >> %1) & 1)").arg(k - 1);
        answered << QStringLiteral("count(%1)").arg(seconds);
        mean << QStringLiteral("avg(%1)").arg(seconds);
        median << QStringLiteral("percentile_cont(0.5) WITHIN GROUP (ORDER BY %1)").arg(seconds);
    }
    const QString comma = QStringLiteral(", ");
    const QString cte = QString::fromLatin1(GroupCte).arg(columns.join(comma));
    return {cte + QString::fromLatin1(ScoresQuery).arg(right.join(comma)),
            cte + QString::fromLatin1(TimesQuery).arg(answered.join(comma), mean.join(comma), median.join(comma))};
}

// An SQL array as text ("{1,2.5,NULL}"): its elements, none for NULL; false when it has not
// `size` elements or one is no number.
bool ParseArray(const QString& text, qsizetype size, std::vector<std::optional<double>>& values) {
    values.clear();
    if (!text.startsWith(u'{') || !text.endsWith(u'}')) return false;
    const QStringList parts = text.mid(1, text.size() - 2).split(u',');
    if (parts.size() != size) return false;
    for (const QString& part : parts) {
        if (part == QLatin1String("NULL")) {
            values.emplace_back();
            continue;
        }
        bool ok = false;
        values.emplace_back(part.toDouble(&ok));
        if (!ok) return false;
    }
    return true;
}

void BindFilter(QSqlQuery& q, const CentralGroupFilter& filter) {
    const QVariant none(QMetaType::fromType<QString>());
    const QVariant from = filter.from.isValid() ? QVariant(filter.from.toString(Qt::ISODate)) : none;
    const QVariant to = filter.to.isValid() ? QVariant(filter.to.toString(Qt::ISODate)) : none;
    // Never a null text: the driver would send NULL, which matches nothing.
    // Case-folded and ё read as е on both sides, as the list searches: a name is written with either
    // (in the statement, chr(1105) is ё and chr(1077) е: its text is kept in ASCII).
    const QString text =
        filter.text.isEmpty() ? QStringLiteral("") : filter.text.trimmed().toLower().replace(u'ё', u'е');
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
    exam::GroupCounts& counts = group.counts;
    const auto tasks = static_cast<qsizetype>(counts.tasks);
    const Queries queries = QueryTexts(counts.tasks);
    const QString malformed = QStringLiteral("сервер прислал счёт группы не в том виде");
    std::vector<std::optional<double>> values;
    QSqlQuery q(db);
    q.setForwardOnly(true);

    if (!q.prepare(queries.scores)) return ErrorText(q.lastError());
    BindFilter(q, filter);
    if (!q.exec()) return ErrorText(q.lastError());
    std::optional<qint64> first, last;
    while (q.next()) {
        const int examinations = q.value(2).toInt();
        if (!q.value(0).toBool()) {
            group.retests += examinations;
            continue;
        }
        if (q.value(1).isNull())
            return QStringLiteral("у завершённого обследования нет сводки заданий; обновите таблицы "
                                  "командой «orvid-figure --central-init» от имени владельца базы");
        const qint64 score = q.value(1).toLongLong();
        if (score < 0 || score > counts.tasks) return QStringLiteral("балл %1 вне шкалы").arg(score);
        const auto s = static_cast<std::size_t>(score);
        counts.byScore[s] = examinations;
        counts.examinees += examinations;
        if (!ParseArray(q.value(3).toString(), tasks, values)) return malformed;
        for (std::size_t k = 1; k <= values.size(); ++k)
            counts.rightByScore[k][s] = static_cast<std::int32_t>(values[k - 1].value_or(0));
        first = std::min(first.value_or(q.value(4).toLongLong()), q.value(4).toLongLong());
        last = std::max(last.value_or(q.value(5).toLongLong()), q.value(5).toLongLong());
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
    if (first) {
        group.first = QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC).date();
        group.last = QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC).date();
    }

    if (!q.prepare(queries.times)) return ErrorText(q.lastError());
    BindFilter(q, filter);
    if (!q.exec()) return ErrorText(q.lastError());
    if (!q.next()) return q.lastError().isValid() ? ErrorText(q.lastError()) : malformed;
    if (!ParseArray(q.value(0).toString(), tasks, values)) return malformed;
    for (std::size_t k = 1; k <= values.size(); ++k)
        counts.answered[k] = static_cast<std::int32_t>(values[k - 1].value_or(0));
    if (!ParseArray(q.value(1).toString(), tasks, values)) return malformed;
    for (std::size_t k = 1; k <= values.size(); ++k) counts.meanSeconds[k] = values[k - 1];
    if (!ParseArray(q.value(2).toString(), tasks, values)) return malformed;
    for (std::size_t k = 1; k <= values.size(); ++k) counts.medianSeconds[k] = values[k - 1];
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
        // Both statements read the same snapshot.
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
