#include "systemerror.h"
#include "deliveryledger.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "schema.h"

namespace archive {

namespace {

// Waits for the station's own writes, which are short, rather than give up a round.
constexpr std::chrono::milliseconds BusyTimeout{2000};

constexpr const char* PendingCondition =
    "FROM examination e LEFT JOIN central_delivery d ON d.centre = :centre AND d.examination_id = e.id "
    "WHERE d.examination_id IS NULL OR d.revision < e.revision";

// UTC moments as text: "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString UtcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
std::optional<QDateTime> UtcFromText(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    const QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    return t.toUTC();
}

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

QString DeliveryLedger::Pending(const QString& centre, std::vector<Waiting>& waiting) {
    waiting.clear();
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT e.id, e.revision ") + QLatin1String(PendingCondition) +
              QStringLiteral(" ORDER BY e.id"));
    q.bindValue(QStringLiteral(":centre"), centre);
    if (!q.exec()) return SqlErrorText(q.lastError());
    while (q.next()) waiting.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return {};
}

QString DeliveryLedger::Acknowledge(const QString& centre, qint64 id, qint64 revision) {
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral(
        "INSERT INTO central_delivery (centre, examination_id, revision, delivered_at) "
        "VALUES (:centre, :id, :revision, :at) ON CONFLICT (centre, examination_id) DO UPDATE SET "
        "revision = max(revision, excluded.revision), delivered_at = excluded.delivered_at"));
    q.bindValue(QStringLiteral(":centre"), centre);
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":revision"), revision);
    q.bindValue(QStringLiteral(":at"), UtcText(QDateTime::currentDateTimeUtc()));
    if (!q.exec()) return SqlErrorText(q.lastError());
    return {};
}

QString DeliveryLedger::Summary(const QString& centre, Backlog& backlog) {
    backlog = {};
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral("SELECT count(*), min(e.identified_at) ") + QLatin1String(PendingCondition));
    q.bindValue(QStringLiteral(":centre"), centre);
    if (!q.exec() || !q.next()) return SqlErrorText(q.lastError());
    backlog.count = q.value(0).toInt();
    const QString oldest = q.value(1).toString();
    if (!oldest.isEmpty()) backlog.oldestIdentifiedAt = sqlbase::WallTimeFromText(oldest);
    return {};
}

QString DeliveryLedger::State(const QString& connection, ConnectionState& state) {
    state = {};
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral("SELECT centre, refused_at, refusal, retry_at FROM central_connection "
                             "WHERE connection = :connection"));
    q.bindValue(QStringLiteral(":connection"), connection);
    if (!q.exec()) return SqlErrorText(q.lastError());
    if (!q.next()) return {};
    state.centre = q.value(0).toString();
    state.refusedAt = UtcFromText(q.value(1));
    state.refusal = q.value(2).toString();
    state.retryAt = UtcFromText(q.value(3));
    return {};
}

QString DeliveryLedger::Met(const QString& connection, const QString& centre) {
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral(
        "INSERT INTO central_connection (connection, centre, met_at) VALUES (:connection, :centre, :at) "
        "ON CONFLICT (connection) DO UPDATE SET centre = excluded.centre, met_at = excluded.met_at, "
        "refused_at = NULL, refusal = NULL, retry_at = NULL"));
    q.bindValue(QStringLiteral(":connection"), connection);
    q.bindValue(QStringLiteral(":centre"), centre);
    q.bindValue(QStringLiteral(":at"), UtcText(QDateTime::currentDateTimeUtc()));
    if (!q.exec()) return SqlErrorText(q.lastError());
    return {};
}

QString DeliveryLedger::Refused(const QString& connection, const QString& refusal, const QDateTime& at,
                                const QDateTime& retryAt) {
    if (!m_open) return NotOpen;
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral(
        "INSERT INTO central_connection (connection, refused_at, refusal, retry_at) "
        "VALUES (:connection, :at, :refusal, :retry) ON CONFLICT (connection) DO UPDATE SET "
        "refused_at = excluded.refused_at, refusal = excluded.refusal, retry_at = excluded.retry_at"));
    q.bindValue(QStringLiteral(":connection"), connection);
    q.bindValue(QStringLiteral(":at"), UtcText(at));
    q.bindValue(QStringLiteral(":refusal"), refusal);
    q.bindValue(QStringLiteral(":retry"), UtcText(retryAt));
    if (!q.exec()) return SqlErrorText(q.lastError());
    return {};
}

}  // namespace archive
