#include "systemerror.h"
#include "upkeep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

#include "archivecli.h"
#include "platformfiles.h"
#include "record.h"
#include "resultsdatabase.h"
#include "station/sqlbase/sqlbase.h"

namespace archive {

namespace {

// A connection of its own to the database for the life of the object.
class Connection {
public:
    explicit Connection(const QString& path) : m_connection("upkeep") {
        sqlbase::SqliteOptions options;
        options.foreignKeys = true;
        if (!QFileInfo(path).isFile()) m_error = QStringLiteral("файла базы нет");
        else m_error = sqlbase::OpenSqlite(m_connection, path, options);
    }

    QSqlDatabase Db() const { return m_connection.Db(); }
    const QString& Error() const { return m_error; }
    bool HasColumn(const QString& table, const QString& column) const {
        QSqlQuery q(Db());
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) return false;
        while (q.next())
            if (q.value(1).toString() == column) return true;
        return false;
    }

private:
    sqlbase::Connection m_connection;
    QString m_error;
};

QString Fail(const QString& what, const QSqlQuery& q) { return sqlbase::Failure(what, q); }

}  // namespace

QString MarkAbandonedInterrupted(const QString& databasePath,
                                 const std::function<bool(const QString& session)>& held,
                                 int* count) {
    if (count) *count = 0;
    Connection c(databasePath);
    if (!c.Error().isEmpty()) return c.Error();
    QSqlDatabase db = c.Db();
    const bool revisions = c.HasColumn(QStringLiteral("examination"), QStringLiteral("revision"));
    // The write lock first, waiting for it as any write does: a transaction that has read and
    // only then asks to write is refused at once when another connection (the delivery's
    // ledger, another station) has committed in between.
    {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return Fail(QStringLiteral("отметка прерванных обследований"), begin);
    }
    QString error;
    {
        QSqlQuery find(db), mark(db);
        if (!find.exec(QStringLiteral(
                "SELECT id, session FROM examination WHERE status = 'in progress'"))) {
            error = Fail(QStringLiteral("отметка прерванных обследований"), find);
        } else {
            std::vector<qint64> abandoned;
            while (find.next())
                if (!held(find.value(1).toString())) abandoned.push_back(find.value(0).toLongLong());
            find.finish();
            mark.prepare(QStringLiteral("UPDATE examination SET status = 'interrupted', session = NULL%1 "
                                        "WHERE id = :id AND status = 'in progress'")
                             .arg(revisions ? QStringLiteral(", revision = revision + 1") : QString()));
            for (qint64 id : abandoned) {
                mark.bindValue(QStringLiteral(":id"), id);
                if (!mark.exec()) {
                    error = Fail(QStringLiteral("отметка прерванных обследований"), mark);
                    break;
                }
                if (count) *count += mark.numRowsAffected();
            }
        }
    }
    QSqlQuery end(db);
    if (error.isEmpty() && !end.exec(QStringLiteral("COMMIT")))
        error = Fail(QStringLiteral("отметка прерванных обследований"), end);
    if (!error.isEmpty()) end.exec(QStringLiteral("ROLLBACK"));
    return error;
}

QString CompletedWithoutReportFile(const QString& databasePath, std::vector<qint64>& ids) {
    ids.clear();
    Connection c(databasePath);
    if (!c.Error().isEmpty()) return c.Error();
    QSqlQuery q(c.Db());
    if (!q.exec(QStringLiteral("SELECT id FROM examination WHERE status = 'complete' AND "
                               "report IS NOT NULL AND report <> '' AND "
                               "(report_file IS NULL OR report_file = '') ORDER BY id")))
        return Fail(QStringLiteral("чтение базы"), q);
    while (q.next()) ids.push_back(q.value(0).toLongLong());
    return {};
}

QString RemoveExamination(const QString& databasePath, qint64 id, bool* databaseRemoved) {
    if (databaseRemoved) *databaseRemoved = false;
    bool empty = false;
    {
        Connection c(databasePath);
        if (!c.Error().isEmpty()) return c.Error();
        QSqlQuery q(c.Db());
        q.prepare(QStringLiteral("DELETE FROM examination WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), id);
        if (!q.exec()) return Fail(QStringLiteral("удаление из запасной базы"), q);
        q.finish();
        if (q.exec(QStringLiteral("SELECT count(*) FROM examination")) && q.next())
            empty = q.value(0).toLongLong() == 0;
    }
    if (!empty) return {};
    // Nothing left in it: the database goes, and its folder with it when nothing else is there.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
        QFile::remove(databasePath + suffix);
    const QFileInfo info(databasePath);
    QDir folder = info.absoluteDir();
    QFile::remove(folder.filePath(QString::fromLatin1(IntendedDatabaseFile)));
    const QString name = folder.dirName();
    if (folder.cdUp()) folder.rmdir(name);
    if (databaseRemoved) *databaseRemoved = !info.exists();
    return {};
}

QStringList RemoveStaleTemporaryReports(const QString& folder,
                                        const std::function<bool(const QString& session)>& held) {
    QStringList removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".report-*.part*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // ".report-<session>-<random>.part", with the save's own suffix while being written.
        const QString rest = name.mid(8);
        const qsizetype dash = rest.indexOf(u'-');
        const QString session = dash > 0 ? rest.left(dash) : QString();
        if (!session.isEmpty() && held(session)) continue;
        if (QFile::remove(dir.filePath(name))) removed << dir.filePath(name);
    }
    return removed;
}

QStringList FallbackDatabases(const ArchiveConfig& config) {
    if (config.fallbackFolder.isEmpty()) return {};
    const QDir place(config.fallbackFolder);
    // The folders named "ORVID-Figure-…", the oldest first. The prefix is compared as text: a
    // name filter would compile a regular expression (and load its engine) at every start.
    const QString prefix = QStringLiteral("ORVID-Figure-");
    QFileInfoList folders;
    for (const QFileInfo& entry : place.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort))
        if (entry.fileName().startsWith(prefix, Qt::CaseInsensitive)) folders << entry;
    std::stable_sort(folders.begin(), folders.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() > b.fileName();
    });
    const QString intended = QFileInfo(config.databasePath).absoluteFilePath();
    QStringList found;
    for (const QFileInfo& folder : folders) {
        // Someone else's folder in a shared place is never read as ours.
        if (folder.isSymLink() || !OwnedByUser(folder)) continue;
        const QDir d(folder.absoluteFilePath());
        const QFileInfo db(d.filePath(QStringLiteral("results.sqlite")));
        if (!db.isFile() || db.isSymLink() || !OwnedByUser(db)) continue;
        QFile note(d.filePath(QString::fromLatin1(IntendedDatabaseFile)));
        if (note.open(QIODevice::ReadOnly)) {
            const QString target = QString::fromUtf8(note.read(64 * 1024)).trimmed();
            if (!target.isEmpty() && QFileInfo(target).absoluteFilePath() != intended) continue;
        }
        found << db.absoluteFilePath();
    }
    return found;
}

void PrintFallbackExaminations(const ArchiveConfig& config, QTextStream& out) {
    for (const QString& path : FallbackDatabases(config)) {
        ResultsDatabase db;
        if (!db.Open(path, ResultsDatabase::Mode::ReadOnly).isEmpty()) continue;
        QStringList rows;
        db.ForEach(
            [&](const ExamRecord& r) {
                const bool scored = r.status == ExamStatus::Complete && r.score;
                rows << QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                            .arg(r.id)
                            .arg(r.identifiedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 Printable(r.code).left(32), Printable(r.name).left(32),
                                 StatusText(r.status),
                                 scored ? QString::number(r.score->Correct) : QStringLiteral("-"),
                                 scored ? QString::number(r.score->Answered) : QStringLiteral("-"));
            },
            false);
        if (rows.isEmpty()) continue;
        out << QStringLiteral("\nОбследования в запасной базе %1:\n")
                   .arg(QStringLiteral("«%1»").arg(Printable(QDir::toNativeSeparators(path))));
        for (const QString& row : rows) out << row << '\n';
    }
}

}  // namespace archive
