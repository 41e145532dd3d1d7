#include "deliveryledger.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "schema.h"

namespace archive {

namespace {

// Waits for the station's own writes, which are short, rather than give up a round.
constexpr std::chrono::milliseconds BusyTimeout{2000};

constexpr const char* PendingCondition =
    "FROM examination e LEFT JOIN central_delivery d ON d.examination_id = e.id "
    "WHERE d.examination_id IS NULL OR d.revision < e.revision";

const QString NotOpen = QStringLiteral("база результатов станции не открыта");

}  // namespace

DeliveryLedger::DeliveryLedger() : m_connection("ledger") {}

DeliveryLedger::~DeliveryLedger() { Close(); }

void DeliveryLedger::Close() {
    m_connection.Remove();
    m_open = false;
}

QString DeliveryLedger::Open(const QString& archivePath, Mode mode) {
    Close();
    if (!QFileInfo(archivePath).isFile()) return QStringLiteral("базы результатов станции ещё нет");
    sqlbase::SqliteOptions options;
    options.readOnly = mode == Mode::ReadOnly;
    options.busyTimeout = BusyTimeout;
    options.foreignKeys = mode == Mode::Acknowledge;
    // The connection's handles end with the lambda, so that a failure can remove the connection.
    const QString error = [&]() -> QString {
        if (QString e = sqlbase::OpenSqlite(m_connection, archivePath, options); !e.isEmpty()) return e;
        QSqlQuery q(m_connection.Db());
        const schema::FileState state = schema::ReadState(q);
        if (!state.error.isEmpty()) return state.error;
        if (const QString refusal = schema::Refusal(state.content); !refusal.isEmpty()) return refusal;
        if (state.content != schema::Content::Current)
            return QStringLiteral("база результатов станции ещё не обновлена программой станции");
        return {};
    }();
    if (!error.isEmpty()) {
        Close();
        return error;
    }
    m_open = true;
    return {};
}

QString DeliveryLedger::Pending(std::vector<Waiting>& waiting) {
    waiting.clear();
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT e.id, e.revision ") + QLatin1String(PendingCondition) +
                QStringLiteral(" ORDER BY e.id")))
        return sqlbase::ErrorText(q.lastError());
    while (q.next()) waiting.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return {};
}

QString DeliveryLedger::Acknowledge(qint64 id, qint64 revision) {
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral(
        "INSERT INTO central_delivery (examination_id, revision, delivered_at) "
        "VALUES (:id, :revision, :at) ON CONFLICT (examination_id) DO UPDATE SET "
        "revision = max(revision, excluded.revision), delivered_at = excluded.delivered_at"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":revision"), revision);
    q.bindValue(QStringLiteral(":at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    if (!q.exec()) return sqlbase::ErrorText(q.lastError());
    return {};
}

QString DeliveryLedger::Summary(Backlog& backlog) {
    backlog = {};
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    if (!q.exec(QStringLiteral("SELECT count(*), min(e.identified_at) ") + QLatin1String(PendingCondition)) ||
        !q.next())
        return sqlbase::ErrorText(q.lastError());
    backlog.count = q.value(0).toInt();
    const QString oldest = q.value(1).toString();
    if (!oldest.isEmpty()) backlog.oldestIdentifiedAt = sqlbase::WallTimeFromText(oldest);
    return {};
}

}  // namespace archive
