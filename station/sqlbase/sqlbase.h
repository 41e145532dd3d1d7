#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace sqlbase {

// What went wrong, in the database's own words where it gave any, else the driver's.
QString ErrorText(const QSqlError& error);
// "what: the error of the query".
QString Failure(const QString& what, const QSqlQuery& query);

// A connection of Qt's SQL module that belongs to one object: a name of its own ("orvid-PURPOSE-N"),
// closed and removed when the object ends or Remove() is called. Queries and QSqlDatabase
// handles made from it must end first (Qt warns about a connection still in use otherwise).
class Connection {
public:
    explicit Connection(const char* purpose);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Adds the connection with `driver` ("QSQLITE", "QPSQL"), after removing an earlier one.
    QSqlDatabase Add(const QString& driver);
    // The connection, invalid while none is added.
    QSqlDatabase Db() const;
    bool Added() const;
    void Remove();
    const QString& Name() const { return m_name; }

private:
    QString m_name;
};

// How a SQLite file is opened.
struct SqliteOptions {
    bool readOnly = false;
    // Read as a file nobody changes (SQLite's immutable URI): no lock, no shared memory, so a
    // folder the reader may not write in is no obstacle. Only for a file no program writes.
    bool unchanging = false;
    // How long a statement waits for another program's lock before it gives up.
    std::chrono::milliseconds busyTimeout{1000};
    bool foreignKeys = false;
    // Map this much of the file instead of reading it page by page (for readers that scan it).
    std::optional<qint64> mmapBytes;
};

// Adds the connection and opens the file with the options. Returns what went wrong, empty when
// the file is open; the file is never created when it is read only.
QString OpenSqlite(Connection& connection, const QString& path, const SqliteOptions& options);

// A reading of the station's wall clock: the local date and time as the clock showed them, kept
// as they are (a QDateTime in UTC, so that no zone or change of summer time shifts them).
QDateTime WallTime(const QDate& date, const QTime& time);
// The wall-clock reading as the archive and the centre store it: "yyyy-MM-ddTHH:mm:ss.zzz",
// without a zone.
QString WallTimeText(const QDateTime& time);
// The stored text read back; an invalid QDateTime when it is not such a text. Read by hand: ten
// thousand of them through QDate/QTime::fromString cost more than the query that reads them.
QDateTime WallTimeFromText(const QString& text);

}  // namespace sqlbase
