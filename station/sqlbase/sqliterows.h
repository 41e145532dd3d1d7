#pragma once

// The rows of one statement on a SQLite connection that OpenSqlite opened, for readers of many
// rows: Qt SQL makes a QVariant of every value of every row and keeps them in a list per row,
// which over the hundreds of thousands of rows of a whole task table costs several times what
// SQLite spends reading them. Where Qt's SQLite driver uses the same SQLite library as this
// program (a shared system library), the statement runs on the driver's own connection through
// SQLite's C interface, inside whatever transaction the connection is in; elsewhere (a driver
// with SQLite built in) the same rows come through Qt SQL. Made, used and destroyed on the
// connection's thread, before the connection closes.

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace sqlbase {

class SqliteRows {
public:
    explicit SqliteRows(QSqlDatabase db);
    ~SqliteRows();
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // Prepares `sql` (one statement) and starts it. Returns what went wrong, empty on success.
    QString Exec(const QString& sql);
    // Steps to the next row: false at the end and on a failure, which Error() then says.
    bool Next();
    // The value of a column (from 0) of the current row; NULL reads as 0 and an empty text.
    qint64 Integer(int column) const;
    double Real(int column) const;
    QString Text(int column) const;
    bool IsNull(int column) const;
    // What went wrong while stepping, empty while nothing has.
    const QString& Error() const { return m_error; }

private:
    struct Statement;
    QSqlDatabase m_db;
    std::unique_ptr<Statement> m_statement;
    QString m_error;
};

}  // namespace sqlbase
