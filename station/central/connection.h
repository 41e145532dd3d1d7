#pragma once

#include <QString>

#include <utility>
#include <vector>

class QSqlDatabase;

namespace central {

// A PostgreSQL connection as its clients take it: "keyword=value" pairs separated by blanks,
// a value in single quotes where it holds blanks (backslash escapes a quote or a backslash),
// e.g. "service=orvid" or "host=db.example dbname=orvid user=station".
struct ConnectionString {
    std::vector<std::pair<QString, QString>> parameters;
    QString error;  // empty when the text could be read and may be used
};

// Reads the text. A password is refused: it belongs in the user's password file (~/.pgpass or
// PGPASSFILE) or the service file, never in the station's settings.
ConnectionString ParseConnectionString(const QString& text);

// Configures a QPSQL connection from the parameters: host, port, database and user through the
// driver's own fields, the others as its connection options. Adds a connection timeout and
// keep-alives where none are given, so that an unreachable server is noticed in seconds.
// Returns what is wrong with the parameters, empty when none is.
QString Configure(QSqlDatabase& db, const ConnectionString& connection);
// The same parameters, defaults included, as a libpq connection string for the client library.
QString ConnectionInfo(const ConnectionString& connection, QString& conninfo);

}  // namespace central
