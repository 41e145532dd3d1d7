/*
 * Gives the rows through a QSqlQuery that lives from a successful Exec until Next meets the end or
 * a failure. Exec already runs the statement, so many errors come back from it directly. The
 * getters go through the query's QVariants and need a Next that returned true.
 */
#include "sqliterows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "sqlbase.h"

namespace sqlbase {

// Qt's driver has SQLite of its own here: the rows come through Qt SQL.
struct SqliteRows::Statement {
    // Set before exec, where it takes effect: the driver then need not cache the rows already
    // passed.
    explicit Statement(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    QSqlQuery query;
};

SqliteRows::SqliteRows(QSqlDatabase db) : m_db(std::move(db)) {}

SqliteRows::~SqliteRows() = default;

QString SqliteRows::Exec(const QString& sql) {
    m_statement.reset();
    m_error.clear();
    if (!m_db.isOpen()) return m_error = QStringLiteral("база не открыта");
    auto statement = std::make_unique<Statement>(m_db);
    if (!statement->query.exec(sql)) return m_error = ErrorText(statement->query.lastError());
    m_statement = std::move(statement);
    return {};
}

bool SqliteRows::Next() {
    if (!m_statement) return false;
    if (m_statement->query.next()) return true;
    // next() returns false both at the end and on a failure; only a valid lastError tells them
    // apart, and it goes with the query on the reset.
    if (m_statement->query.lastError().isValid()) m_error = ErrorText(m_statement->query.lastError());
    m_statement.reset();
    return false;
}

// A NULL variant converts to 0 here, and to an empty string in Text(); IsNull() tells it from a
// real 0.
qint64 SqliteRows::Integer(int column) const { return m_statement->query.value(column).toLongLong(); }

double SqliteRows::Real(int column) const { return m_statement->query.value(column).toDouble(); }

QString SqliteRows::Text(int column) const { return m_statement->query.value(column).toString(); }

bool SqliteRows::IsNull(int column) const { return m_statement->query.value(column).isNull(); }

}  // namespace sqlbase
