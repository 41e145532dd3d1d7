#include "sqlbase.h"
#include "systemerror.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace sqlbase {

QString ErrorText(const QSqlError& error) { return SqlErrorText(error); }

QString Failure(const QString& what, const QSqlQuery& query) {
    return what + QStringLiteral(": ") + ErrorText(query.lastError());
}

Connection::Connection(const char* purpose) {
    static QAtomicInt counter;
    m_name = QStringLiteral("orvid-%1-%2").arg(QLatin1String(purpose)).arg(counter.fetchAndAddRelaxed(1));
}

Connection::~Connection() { Remove(); }

QSqlDatabase Connection::Add(const QString& driver) {
    Remove();
    return QSqlDatabase::addDatabase(driver, m_name);
}

QSqlDatabase Connection::Db() const { return QSqlDatabase::database(m_name, false); }

bool Connection::Added() const { return QSqlDatabase::contains(m_name); }

void Connection::Remove() {
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QString OpenSqlite(Connection& connection, const QString& path, const SqliteOptions& options) {
    QSqlDatabase db = connection.Add(QStringLiteral("QSQLITE"));
    QStringList settings{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeout.count())};
    if (options.readOnly || options.unchanging) settings << QStringLiteral("QSQLITE_OPEN_READONLY");
    if (options.unchanging) {
        const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        db.setDatabaseName(file.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro&immutable=1"));
        settings << QStringLiteral("QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(path);
    }
    db.setConnectOptions(settings.join(u';'));
    if (!db.open()) return ErrorText(db.lastError());
    QSqlQuery q(db);
    if (options.foreignKeys && !q.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
        return Failure(QStringLiteral("настройка базы"), q);
    // Only a speed-up: a file system that cannot map the file is read as usual.
    if (options.mmapBytes) q.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(*options.mmapBytes));
    return {};
}

QDateTime WallTime(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }

QString WallTimeText(const QDateTime& time) {
    return time.date().toString(Qt::ISODate) + u'T' + time.time().toString(Qt::ISODateWithMs);
}

QDateTime WallTimeFromText(const QString& text) {
    const auto number = [&text](qsizetype at, qsizetype digits, bool* ok) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const int d = i < text.size() ? text[i].digitValue() : -1;
            if (d < 0) *ok = false;
            value = value * 10 + std::max(d, 0);
        }
        return value;
    };
    bool ok = text.size() >= 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' &&
              text[13] == u':' && text[16] == u':';
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const int ms = text.size() >= 23 && text[19] == u'.' ? number(20, 3, &ok) : 0;
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok), ms);
    if (!ok || !date.isValid() || !time.isValid())
        return WallTime(QDate::fromString(text.left(10), Qt::ISODate),
                        QTime::fromString(text.mid(11), Qt::ISODateWithMs));
    return WallTime(date, time);
}

}  // namespace sqlbase
