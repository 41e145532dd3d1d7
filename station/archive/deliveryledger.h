#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "station/sqlbase/sqlbase.h"

namespace archive {

// The station's archive as the delivery to a testing centre sees it: which examinations have
// changed since a centre last acknowledged them, the acknowledgements of each centre (named by
// the identity its database holds), and for each connection of the station's settings the
// centre last met through it and a login it refused. Its own SQLite connection, which writes
// nothing but these.
class DeliveryLedger {
public:
    enum class Mode { Acknowledge, ReadOnly };

    DeliveryLedger();
    ~DeliveryLedger();
    DeliveryLedger(const DeliveryLedger&) = delete;
    DeliveryLedger& operator=(const DeliveryLedger&) = delete;

    // The archive is never created or upgraded here: without its file there is nothing to
    // deliver yet, and an archive of an older version waits for the station to bring it up.
    QString Open(const QString& archivePath, Mode mode = Mode::Acknowledge);
    void Close();
    bool IsOpen() const { return m_open; }

    struct Waiting {
        qint64 id = 0;
        qint64 revision = 0;
    };
    // Examinations whose stored revision is newer than the one `centre` acknowledged, oldest
    // first: all of them for a centre that acknowledged nothing (or an empty name).
    QString Pending(const QString& centre, std::vector<Waiting>& waiting);
    // `centre` holds `revision` of examination `id`. An older acknowledgement never replaces a
    // newer one.
    QString Acknowledge(const QString& centre, qint64 id, qint64 revision);

    struct Backlog {
        int count = 0;
        std::optional<QDateTime> oldestIdentifiedAt;  // wall clock, as the archive keeps it
    };
    QString Summary(const QString& centre, Backlog& backlog);

    // What the station knows of one of its connections (as its settings write it).
    struct ConnectionState {
        QString centre;                     // met last through it; empty before the first login
        std::optional<QDateTime> refusedAt;  // UTC: the last login refused, until one goes through
        QString refusal;                    // what was said then
        std::optional<QDateTime> retryAt;    // UTC: no login through it before
    };
    QString State(const QString& connection, ConnectionState& state);
    // A login through `connection` reached `centre`: any refusal is over.
    QString Met(const QString& connection, const QString& centre);
    // A login through `connection` was refused at `at` (UTC); the next may start at `retryAt`.
    QString Refused(const QString& connection, const QString& refusal, const QDateTime& at,
                    const QDateTime& retryAt);

private:
    sqlbase::Connection m_connection;
    bool m_open = false;
};

}  // namespace archive
