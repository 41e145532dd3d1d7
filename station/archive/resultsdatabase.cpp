#include "resultsdatabase.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

#include "exam/constants.h"
#include "reportfiles.h"

namespace archive {

namespace {

constexpr int SchemaVersion = 2;
constexpr int ApplicationId = 0x4F524647;

// A key press should never wait long on a database another program holds.
constexpr const char* BusyTimeoutOption = "QSQLITE_BUSY_TIMEOUT=250";

const char* const Schema[] = {
    R"(CREATE TABLE examination (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        code TEXT NOT NULL,
        name TEXT NOT NULL,
        identified_at TEXT NOT NULL,
        instruction_seconds REAL,
        end_time TEXT,
        status TEXT NOT NULL CHECK (status IN ('in progress', 'complete', 'interrupted')),
        current_task INTEGER NOT NULL,
        correct INTEGER,
        answered INTEGER,
        mean_seconds REAL,
        sd_seconds REAL,
        variation_percent REAL,
        report TEXT,
        report_file TEXT,
        session TEXT,
        path_recorded INTEGER NOT NULL DEFAULT 0,
        revision INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE task_result (
        examination_id INTEGER NOT NULL REFERENCES examination(id) ON DELETE CASCADE,
        task INTEGER NOT NULL CHECK (task BETWEEN 1 AND 20),
        answer INTEGER NOT NULL,
        seconds REAL NOT NULL,
        answer_key INTEGER NOT NULL,
        mark TEXT NOT NULL,
        PRIMARY KEY (examination_id, task)) WITHOUT ROWID)",
    "CREATE INDEX examination_status ON examination(status)",
    R"(CREATE TABLE path_step (
        examination_id INTEGER NOT NULL REFERENCES examination(id) ON DELETE CASCADE,
        seq INTEGER NOT NULL,
        ms INTEGER NOT NULL,
        kind TEXT NOT NULL CHECK (kind IN ('answer','move')),
        task INTEGER NOT NULL CHECK (task BETWEEN 1 AND 20),
        answer INTEGER,
        PRIMARY KEY (examination_id, seq)) WITHOUT ROWID)",
    R"(CREATE TABLE central_delivery (
        examination_id INTEGER PRIMARY KEY REFERENCES examination(id) ON DELETE CASCADE,
        revision INTEGER NOT NULL,
        delivered_at TEXT NOT NULL))",
};

// From version 1: the records keep everything and are marked as kept without their path.
const char* const UpgradeFrom1[] = {
    "ALTER TABLE examination ADD COLUMN session TEXT",
    "ALTER TABLE examination ADD COLUMN path_recorded INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE examination ADD COLUMN revision INTEGER NOT NULL DEFAULT 0",
    "UPDATE examination SET revision = 1",
    R"(CREATE TABLE path_step (
        examination_id INTEGER NOT NULL REFERENCES examination(id) ON DELETE CASCADE,
        seq INTEGER NOT NULL,
        ms INTEGER NOT NULL,
        kind TEXT NOT NULL CHECK (kind IN ('answer','move')),
        task INTEGER NOT NULL CHECK (task BETWEEN 1 AND 20),
        answer INTEGER,
        PRIMARY KEY (examination_id, seq)) WITHOUT ROWID)",
    R"(CREATE TABLE central_delivery (
        examination_id INTEGER PRIMARY KEY REFERENCES examination(id) ON DELETE CASCADE,
        revision INTEGER NOT NULL,
        delivered_at TEXT NOT NULL))",
};

QString NewConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("orvid-archive-%1").arg(counter.fetchAndAddRelaxed(1));
}

// "yyyy-MM-ddTHH:mm:ss.zzz", the wall-clock reading without a zone.
QString TimeText(const QDateTime& t) {
    return t.date().toString(Qt::ISODate) + u'T' + t.time().toString(Qt::ISODateWithMs);
}
QDateTime TimeFromText(const QString& text) {
    return WallTime(QDate::fromString(text.left(10), Qt::ISODate),
                    QTime::fromString(text.mid(11), Qt::ISODateWithMs));
}

QString ReportText(const QStringList& lines) {
    if (lines.isEmpty()) return {};
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

QStringList ReportFromText(const QString& text) {
    QStringList lines;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) lines << v.toString();
    return lines;
}

template <typename T>
QVariant Maybe(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

void BindExamFields(QSqlQuery& q, const ExamRecord& r) {
    q.bindValue(QStringLiteral(":status"), StatusKey(r.status));
    q.bindValue(QStringLiteral(":current_task"), r.currentTask);
    q.bindValue(QStringLiteral(":instruction_seconds"), Maybe(r.instructionSeconds));
    q.bindValue(QStringLiteral(":end_time"), r.endTime ? TimeText(*r.endTime) : QVariant());
    q.bindValue(QStringLiteral(":correct"), r.score ? QVariant(r.score->Correct) : QVariant());
    q.bindValue(QStringLiteral(":answered"), r.score ? QVariant(r.score->Answered) : QVariant());
    q.bindValue(QStringLiteral(":mean_seconds"), r.score ? QVariant(r.score->MeanSeconds) : QVariant());
    q.bindValue(QStringLiteral(":sd_seconds"), r.score ? QVariant(r.score->SdSeconds) : QVariant());
    q.bindValue(QStringLiteral(":variation_percent"),
                r.score ? QVariant(r.score->VariationPercent) : QVariant());
    q.bindValue(QStringLiteral(":report"), r.report.isEmpty() ? QVariant() : ReportText(r.report));
    q.bindValue(QStringLiteral(":report_file"), r.reportFile.isEmpty() ? QVariant() : r.reportFile);
    q.bindValue(QStringLiteral(":session"), r.session.isEmpty() ? QVariant() : r.session);
    q.bindValue(QStringLiteral(":path_recorded"), r.pathRecorded ? 1 : 0);
}

QString WritePath(QSqlDatabase db, qint64 id, const std::vector<exam::PathStep>& path) {
    if (path.empty()) return {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO path_step (examination_id, seq, ms, kind, task, "
                             "answer) VALUES (:id, :seq, :ms, :kind, :task, :answer)"));
    for (std::size_t i = 0; i < path.size(); ++i) {
        const exam::PathStep& s = path[i];
        q.bindValue(QStringLiteral(":id"), id);
        q.bindValue(QStringLiteral(":seq"), static_cast<qint64>(i));
        q.bindValue(QStringLiteral(":ms"), static_cast<qint64>(s.ms));
        q.bindValue(QStringLiteral(":kind"), s.kind == exam::PathStep::Kind::Answer
                                                 ? QStringLiteral("answer")
                                                 : QStringLiteral("move"));
        q.bindValue(QStringLiteral(":task"), s.task);
        q.bindValue(QStringLiteral(":answer"), s.kind == exam::PathStep::Kind::Answer
                                                   ? QVariant(s.answer)
                                                   : QVariant());
        if (!q.exec()) return q.lastError().text();
    }
    return {};
}

QString ReadPath(QSqlDatabase db, ExamRecord& r) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ms, kind, task, answer FROM path_step WHERE examination_id = "
                             ":id ORDER BY seq"));
    q.bindValue(QStringLiteral(":id"), r.id);
    if (!q.exec()) return q.lastError().text();
    r.path.clear();
    while (q.next()) {
        exam::PathStep s;
        s.ms = q.value(0).toLongLong();
        s.kind = q.value(1).toString() == QLatin1String("answer") ? exam::PathStep::Kind::Answer
                                                                  : exam::PathStep::Kind::Move;
        s.task = q.value(2).toInt();
        s.answer = q.value(3).toInt();
        r.path.push_back(s);
    }
    return {};
}

void BindTask(QSqlQuery& q, qint64 id, int task, const exam::TaskResult& t) {
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":task"), task);
    q.bindValue(QStringLiteral(":answer"), t.Answer);
    q.bindValue(QStringLiteral(":seconds"), t.Seconds);
    q.bindValue(QStringLiteral(":mark"), TaskMark(task, t.Answer));
}

QString SelectExam(bool withReport) {
    return QStringLiteral(
               "SELECT id, code, name, identified_at, instruction_seconds, end_time, status, "
               "current_task, correct, answered, mean_seconds, sd_seconds, variation_percent, %1, "
               "report_file, session, path_recorded, revision FROM examination")
        .arg(withReport ? QStringLiteral("report") : QStringLiteral("NULL"));
}

ExamRecord ExamFromRow(const QSqlQuery& q) {
    ExamRecord r;
    r.id = q.value(0).toLongLong();
    r.code = q.value(1).toString();
    r.name = q.value(2).toString();
    r.identifiedAt = TimeFromText(q.value(3).toString());
    if (!q.value(4).isNull()) r.instructionSeconds = q.value(4).toDouble();
    if (!q.value(5).isNull()) r.endTime = TimeFromText(q.value(5).toString());
    r.status = StatusFromKey(q.value(6).toString()).value_or(ExamStatus::Interrupted);
    r.currentTask = q.value(7).toInt();
    if (!q.value(8).isNull())
        r.score = exam::TestScore{q.value(8).toInt(), q.value(9).toInt(), q.value(10).toDouble(),
                                  q.value(11).toDouble(), q.value(12).toDouble()};
    r.report = ReportFromText(q.value(13).toString());
    r.reportFile = q.value(14).toString();
    r.session = q.value(15).toString();
    r.pathRecorded = q.value(16).toInt() != 0;
    r.revision = q.value(17).toLongLong();
    return r;
}

QString ErrorText(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty()) text = error.driverText();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : text;
}

}  // namespace

ResultsDatabase::ResultsDatabase() : m_connection(NewConnectionName()) {}

ResultsDatabase::~ResultsDatabase() { Close(); }

void ResultsDatabase::Close() {
    m_insertExam.reset();
    m_insertTask.reset();
    m_updateExam.reset();
    m_updateTask.reset();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

QString ResultsDatabase::Fail(const QString& what, const QSqlQuery& query) {
    return what + QStringLiteral(": ") + ErrorText(query.lastError());
}

QString ResultsDatabase::Open(const QString& path, Mode mode) {
    Close();
    m_path = path;
    if (path.isEmpty()) return QStringLiteral("путь к базе не задан");
    const QFileInfo info(path);
    if (info.isDir()) return QStringLiteral("на этом месте папка, а не файл базы");
    if (mode == Mode::ReadOnly && !info.exists()) return QStringLiteral("файла базы нет");
    if (mode == Mode::ReadWrite && !info.exists()) {
        if (QString error = PrepareFolder(info.absolutePath()); !error.isEmpty())
            return QStringLiteral("папка базы «%1»: %2").arg(info.absolutePath(), error);
        // Created here first, so that the database and its journal files are the user's only.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.errorString();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    QString options = QString::fromLatin1(BusyTimeoutOption);
    if (mode == Mode::ReadOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) return ErrorText(db.lastError());
    m_open = true;

    QSqlQuery q(db);
    if (mode == Mode::ReadWrite) {
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
            return Fail(QStringLiteral("чтение базы"), q);
        if (q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("база не переходит в режим WAL");
        q.finish();
        if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
            !q.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
            return Fail(QStringLiteral("настройка базы"), q);
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return Fail(QStringLiteral("чтение базы"), q);
    const int version = q.value(0).toInt();
    q.finish();
    if (version > SchemaVersion)
        return QStringLiteral("база создана более новой версией программы");
    if (version == 1 && mode == Mode::ReadWrite) {
        const QString error = RunInTransaction([&]() -> QString {
            for (const char* statement : UpgradeFrom1)
                if (!q.exec(QString::fromLatin1(statement)))
                    return Fail(QStringLiteral("обновление таблиц"), q);
            if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion)) ||
                !q.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId)))
                return Fail(QStringLiteral("обновление таблиц"), q);
            return {};
        });
        if (!error.isEmpty()) return error;
    }
    if (version == 0) {
        if (mode == Mode::ReadOnly) {
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
                return Fail(QStringLiteral("чтение базы"), q);
            if (q.value(0).toInt() != 0) return QStringLiteral("это не база результатов");
            return {};  // an empty database: nothing recorded yet
        }
        const QString error = RunInTransaction([&]() -> QString {
            for (const char* statement : Schema)
                if (!q.exec(QString::fromLatin1(statement)))
                    return Fail(QStringLiteral("создание таблиц"), q);
            if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion)) ||
                !q.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId)))
                return Fail(QStringLiteral("создание таблиц"), q);
            return {};
        });
        if (!error.isEmpty()) return error;
    }
    return mode == Mode::ReadWrite ? Prepare() : QString();
}

QString ResultsDatabase::Prepare() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    m_insertExam.emplace(db);
    m_insertTask.emplace(db);
    m_updateExam.emplace(db);
    m_updateTask.emplace(db);
    const bool ok =
        m_insertExam->prepare(QStringLiteral(
            "INSERT INTO examination (code, name, identified_at, instruction_seconds, end_time, "
            "status, current_task, correct, answered, mean_seconds, sd_seconds, "
            "variation_percent, report, report_file, session, path_recorded, revision) VALUES "
            "(:code, :name, :identified_at, :instruction_seconds, :end_time, :status, "
            ":current_task, :correct, :answered, :mean_seconds, :sd_seconds, :variation_percent, "
            ":report, :report_file, :session, :path_recorded, 1)")) &&
        m_insertTask->prepare(QStringLiteral(
            "INSERT INTO task_result (examination_id, task, answer, seconds, answer_key, mark) "
            "VALUES (:id, :task, :answer, :seconds, :answer_key, :mark)")) &&
        m_updateExam->prepare(QStringLiteral(
            "UPDATE examination SET instruction_seconds = :instruction_seconds, "
            "end_time = :end_time, status = :status, current_task = :current_task, "
            "correct = :correct, answered = :answered, mean_seconds = :mean_seconds, "
            "sd_seconds = :sd_seconds, variation_percent = :variation_percent, report = :report, "
            "report_file = :report_file, session = :session, path_recorded = :path_recorded, "
            "revision = revision + 1 WHERE id = :id")) &&
        m_updateTask->prepare(QStringLiteral(
            "UPDATE task_result SET answer = :answer, seconds = :seconds, mark = :mark "
            "WHERE examination_id = :id AND task = :task"));
    if (!ok) return QStringLiteral("в базе не те таблицы");
    return {};
}

QString ResultsDatabase::RunInTransaction(const std::function<QString()>& body) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) return ErrorText(db.lastError());
    QString error = body();
    if (error.isEmpty() && !db.commit()) error = ErrorText(db.lastError());
    if (!error.isEmpty()) db.rollback();
    return error;
}

QString ResultsDatabase::Insert(ExamRecord& record) {
    if (!m_open || !m_insertExam) return QStringLiteral("база не открыта");
    qint64 id = 0;
    const QString error = RunInTransaction([&]() -> QString {
        QSqlQuery& e = *m_insertExam;
        e.bindValue(QStringLiteral(":code"), record.code);
        e.bindValue(QStringLiteral(":name"), record.name);
        e.bindValue(QStringLiteral(":identified_at"), TimeText(record.identifiedAt));
        BindExamFields(e, record);
        if (!e.exec()) return Fail(QStringLiteral("запись обследования"), e);
        id = e.lastInsertId().toLongLong();
        QSqlQuery& t = *m_insertTask;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            BindTask(t, id, k, record.tasks[k]);
            t.bindValue(QStringLiteral(":answer_key"), static_cast<int>(exam::AnswerKey[k]));
            if (!t.exec()) return Fail(QStringLiteral("запись задания"), t);
        }
        return WritePath(QSqlDatabase::database(m_connection, false), id, record.path);
    });
    if (error.isEmpty()) {
        record.id = id;
        record.revision = 1;
    }
    return error;
}

QString ResultsDatabase::Update(const ExamRecord& record, const exam::TaskTable& stored,
                                bool durable) {
    if (!m_open || !m_updateExam) return QStringLiteral("база не открыта");
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery pragma(db);
    if (durable) pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    const QString error = RunInTransaction([&]() -> QString {
        QSqlQuery& e = *m_updateExam;
        BindExamFields(e, record);
        e.bindValue(QStringLiteral(":id"), record.id);
        if (!e.exec()) return Fail(QStringLiteral("запись обследования"), e);
        if (e.numRowsAffected() != 1)
            return QStringLiteral("обследования №%1 больше нет в базе").arg(record.id);
        QSqlQuery& t = *m_updateTask;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            if (record.tasks[k] == stored[k]) continue;
            BindTask(t, record.id, k, record.tasks[k]);
            if (!t.exec()) return Fail(QStringLiteral("запись задания"), t);
        }
        return WritePath(db, record.id, record.path);
    });
    if (durable) pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return error;
}

QString ResultsDatabase::MarkUnfinishedInterrupted(int* count) {
    if (!m_open) return QStringLiteral("база не открыта");
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral(
            "UPDATE examination SET status = 'interrupted', revision = revision + 1 "
            "WHERE status = 'in progress'")))
        return Fail(QStringLiteral("отметка прерванных обследований"), q);
    if (count) *count = q.numRowsAffected();
    return {};
}

QString ResultsDatabase::Load(qint64 id, std::optional<ExamRecord>& record) {
    record.reset();
    if (!m_open) return QStringLiteral("база не открыта");
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.tables().contains(QStringLiteral("examination"))) return {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(SelectExam(true) + QStringLiteral(" WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec()) return Fail(QStringLiteral("чтение базы"), q);
    if (!q.next()) return {};
    record = ExamFromRow(q);
    QSqlQuery t(db);
    t.setForwardOnly(true);
    t.prepare(QStringLiteral(
        "SELECT task, answer, seconds FROM task_result WHERE examination_id = :id"));
    t.bindValue(QStringLiteral(":id"), id);
    if (!t.exec()) return Fail(QStringLiteral("чтение базы"), t);
    while (t.next()) {
        const int k = t.value(0).toInt();
        if (k >= 1 && k <= exam::TaskCount)
            record->tasks[k] = exam::TaskResult{t.value(2).toDouble(), t.value(1).toInt()};
    }
    if (const QString e = ReadPath(db, *record); !e.isEmpty()) return e;
    return {};
}

QString ResultsDatabase::ForEach(const std::function<void(const ExamRecord&)>& visit,
                                 bool withReport) {
    if (!m_open) return QStringLiteral("база не открыта");
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.tables().contains(QStringLiteral("examination"))) return {};
    // Both sides in the order of the examination's id, read in one snapshot and merged.
    const QString error = RunInTransaction([&]() -> QString {
        QSqlQuery e(db), t(db);
        e.setForwardOnly(true);
        t.setForwardOnly(true);
        if (!e.exec(SelectExam(withReport) + QStringLiteral(" ORDER BY id")))
            return Fail(QStringLiteral("чтение базы"), e);
        if (!t.exec(QStringLiteral("SELECT examination_id, task, answer, seconds FROM "
                                   "task_result ORDER BY examination_id, task")))
            return Fail(QStringLiteral("чтение базы"), t);
        bool more = t.next();
        while (e.next()) {
            ExamRecord r = ExamFromRow(e);
            while (more && t.value(0).toLongLong() < r.id) more = t.next();
            while (more && t.value(0).toLongLong() == r.id) {
                const int k = t.value(1).toInt();
                if (k >= 1 && k <= exam::TaskCount)
                    r.tasks[k] = exam::TaskResult{t.value(3).toDouble(), t.value(2).toInt()};
                more = t.next();
            }
            if (const QString pathError = ReadPath(db, r); !pathError.isEmpty()) return pathError;
            visit(r);
        }
        if (e.lastError().isValid()) return Fail(QStringLiteral("чтение базы"), e);
        return {};
    });
    return error;
}

}  // namespace archive
