/*
 * Runs one statement at a time directly on the sqlite3 connection that Qt's driver holds, reading
 * values without a QVariant for each. Exec only compiles the text; the first sqlite3_step happens
 * in Next, so a failure while running shows there and in Error(). The column getters read the row
 * Next has just reached, and need a Next that returned true: at the end or on a failure the
 * statement is gone.
 */
#include "sqliterows.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

#include "sqlbase.h"

namespace sqlbase {

namespace {

// The connection under Qt's driver: the driver and this program use one SQLite library here.
sqlite3* HandleOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    // An invalid variant has no type name, hence the order of the tests. The exact name is what
    // permits the cast below: another driver's handle is of another type.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// SQLite's failure in the words a failed query of Qt's driver gives for it.
QString FailureOf(sqlite3* handle, int code) {
    const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(code));
    return ErrorText(QSqlError(QString(), text, QSqlError::StatementError, QString::number(code)));
}

}  // namespace

struct SqliteRows::Statement {
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

SqliteRows::SqliteRows(QSqlDatabase db) : m_db(std::move(db)) {}

SqliteRows::~SqliteRows() = default;

QString SqliteRows::Exec(const QString& sql) {
    m_statement.reset();
    m_error.clear();
    sqlite3* handle = HandleOf(m_db);
    if (!handle) return m_error = QStringLiteral("база не открыта");
    auto statement = std::make_unique<Statement>();
    statement->handle = handle;
    const QByteArray text = sql.toUtf8();
    const int code = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &statement->statement, nullptr);
    if (code != SQLITE_OK) return m_error = FailureOf(handle, code);
    // Blank or comment-only text compiles to SQLITE_OK with a null statement.
    if (!statement->statement) return m_error = QStringLiteral("пустой запрос");
    m_statement = std::move(statement);
    return {};
}

bool SqliteRows::Next() {
    if (!m_statement) return false;
    const int code = sqlite3_step(m_statement->statement);
    if (code == SQLITE_ROW) return true;
    // The message is taken before the reset, which destroys the Statement that holds the handle.
    if (code != SQLITE_DONE) m_error = FailureOf(m_statement->handle, code);
    m_statement.reset();
    return false;
}

qint64 SqliteRows::Integer(int column) const { return sqlite3_column_int64(m_statement->statement, column); }

double SqliteRows::Real(int column) const { return sqlite3_column_double(m_statement->statement, column); }

QString SqliteRows::Text(int column) const {
    // Text first, then its size: this call does the conversion, so a stored integer 42 becomes
    // "42" and then counts 2 bytes. NULL gives a null pointer and 0 bytes, hence an empty text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement->statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement->statement, column));
}

bool SqliteRows::IsNull(int column) const {
    // To be asked before the value getters: SQLite leaves a column's type undefined once its value
    // has been converted.
    return sqlite3_column_type(m_statement->statement, column) == SQLITE_NULL;
}

}  // namespace sqlbase
