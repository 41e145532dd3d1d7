#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "station/archive/record.h"
#include "station/sqlbase/sqlbase.h"

namespace central {

// One examination as the centre keeps it: the record as its station's archive holds it, with
// `id` the centre's own number, and where it comes from.
struct CentralExam {
    archive::ExamRecord record;
    QUuid stationId;
    QString stationName;
    qint64 localId = 0;  // the examination's number in its station's archive
};

// What a delivery did to the centre's copy.
enum class Delivered {
    Stored,     // the centre now holds this revision
    Unchanged,  // it already held this revision or a later one: nothing was written
};

// The centre's PostgreSQL database. One object per thread: it holds its own connection.
// Every method returns an empty text on success and else what went wrong.
class CentralStore {
public:
    CentralStore();
    ~CentralStore();
    CentralStore(const CentralStore&) = delete;
    CentralStore& operator=(const CentralStore&) = delete;

    // Connects. The tables are checked, and created or brought up to date where they are missing
    // or older than this program and `mayCreate` is true.
    QString Open(const QString& connection, bool mayCreate = true);
    void Close();
    bool IsOpen() const { return m_open; }
    // True while the server still answers on this connection.
    bool Alive();
    // The centre refused the station's id: it is registered to another login.
    bool StationRefused() const { return m_stationRefused; }
    int SchemaVersion() const { return m_version; }
    // The centre's identity, once open: its own number with its database's.
    const QString& Centre() const { return m_centre; }

    // Sends one examination in one transaction: its row keyed by the station and its number
    // there, its tasks, path and report lines. The station's id is registered to the login at its
    // first delivery; an id registered to another login is refused. A revision the centre already holds, or a record
    // in progress for one the centre holds as finished, changes nothing.
    QString Deliver(const QUuid& stationId, const QString& stationName,
                    const archive::ExamRecord& record, Delivered* outcome = nullptr);

    // Every examination of the centre in the order of identification, stations mixed; with the
    // report lines where asked for.
    QString ForEach(const std::function<void(const CentralExam&)>& visit, bool withReport = false);
    // The examination with the centre's number `id`, with its report.
    QString Load(qint64 id, std::optional<CentralExam>& exam);

    // Writes every examination's summary (what the statistics of a group read) anew from its
    // task rows, as the upgrade of the tables that brought the summary did. Needs a login that
    // may read the task rows: the owner's, not a station's.
    QString RefreshSummaries();

private:
    QString EnsureSchema(bool mayCreate);
    QString ReadCentre();
    QString Register(const QUuid& stationId);
    QString ReadChildren(CentralExam& exam, bool withReport);

    sqlbase::Connection m_connection;
    bool m_open = false;
    int m_version = 0;
    QString m_centre;
    QUuid m_registered;            // the station id registered to this login on this connection
    bool m_stationRefused = false;  // the station id belongs to another login
};

// The centre's examinations for a results window's "all stations": every station's, in the order
// of identification, each with its station's name, read through `connection` (a reader's login).
QString ReadCentralExaminations(const QString& connection, std::vector<CentralExam>& exams,
                                bool withReport = false);

// The schema version this program writes.
int CurrentSchemaVersion();

}  // namespace central
