#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "station/sqlbase/sqlbase.h"

namespace archive {

// The station's archive as the delivery to a testing centre sees it: which examinations have
// changed since the centre last acknowledged them, and the acknowledgements. Its own SQLite
// connection, which writes nothing but the acknowledgements.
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
    // Examinations whose stored revision is newer than the acknowledged one, oldest first.
    QString Pending(std::vector<Waiting>& waiting);
    // The centre holds `revision` of examination `id`. An older acknowledgement never replaces
    // a newer one.
    QString Acknowledge(qint64 id, qint64 revision);

    struct Backlog {
        int count = 0;
        std::optional<QDateTime> oldestIdentifiedAt;  // wall clock, as the archive keeps it
    };
    QString Summary(Backlog& backlog);

private:
    sqlbase::Connection m_connection;
    bool m_open = false;
};

}  // namespace archive
