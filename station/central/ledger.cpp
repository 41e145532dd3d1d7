#include "ledger.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace central {

namespace {

// The first archive version that keeps revisions and acknowledgements.
constexpr int LedgerArchiveVersion = 2;

constexpr const char* PendingCondition =
    "FROM examination e LEFT JOIN central_delivery d ON d.examination_id = e.id "
    "WHERE d.examination_id IS NULL OR d.revision < e.revision";

QString NewConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("orvid-ledger-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString ErrorText(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty()) text = error.driverText();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : text;
}

}  // namespace

DeliveryLedger::DeliveryLedger() : m_connection(NewConnectionName()) {}

DeliveryLedger::~DeliveryLedger() { Close(); }

void DeliveryLedger::Close() {
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

QString DeliveryLedger::Open(const QString& archivePath, Mode mode) {
    Close();
    if (!QFileInfo(archivePath).isFile()) return QStringLiteral("базы результатов станции ещё нет");
    // The connection's handles end with the lambda, so that a failure can remove the connection.
    const QString error = [&]() -> QString {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(archivePath);
        db.setConnectOptions(mode == Mode::ReadOnly
                                 ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_READONLY")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) return ErrorText(db.lastError());
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) return ErrorText(q.lastError());
        if (q.value(0).toInt() < LedgerArchiveVersion)
            return QStringLiteral("база результатов станции ещё не обновлена программой станции");
        q.finish();
        if (mode == Mode::Acknowledge) q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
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
    if (!m_open) return QStringLiteral("база результатов станции не открыта");
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT e.id, e.revision ") + QLatin1String(PendingCondition) +
                QStringLiteral(" ORDER BY e.id")))
        return ErrorText(q.lastError());
    while (q.next()) waiting.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return {};
}

QString DeliveryLedger::Acknowledge(qint64 id, qint64 revision) {
    if (!m_open) return QStringLiteral("база результатов станции не открыта");
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral(
        "INSERT INTO central_delivery (examination_id, revision, delivered_at) "
        "VALUES (:id, :revision, :at) ON CONFLICT (examination_id) DO UPDATE SET "
        "revision = max(revision, excluded.revision), delivered_at = excluded.delivered_at"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":revision"), revision);
    q.bindValue(QStringLiteral(":at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    if (!q.exec()) return ErrorText(q.lastError());
    return {};
}

QString DeliveryLedger::Summary(Backlog& backlog) {
    backlog = {};
    if (!m_open) return QStringLiteral("база результатов станции не открыта");
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT count(*), min(e.identified_at) ") + QLatin1String(PendingCondition)) ||
        !q.next())
        return ErrorText(q.lastError());
    backlog.count = q.value(0).toInt();
    const QString oldest = q.value(1).toString();
    if (!oldest.isEmpty())
        backlog.oldestIdentifiedAt =
            QDateTime(QDate::fromString(oldest.left(10), Qt::ISODate),
                      QTime::fromString(oldest.mid(11), Qt::ISODateWithMs), Qt::UTC);
    return {};
}

}  // namespace central
