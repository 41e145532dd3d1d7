/*
 * Stores examinations in an SQLite file: one row for the examination, one for each task and one
 * for each step of the path. Open checks the file, connects, creates or upgrades the tables when
 * writing, and prepares the statements that Insert and Update reuse; Load and ForEach build
 * records back from the rows. Work on the rows runs inside RunInTransaction, so it is stored or
 * read as a whole. Errors travel as text, and an empty string means success. The schema version
 * found at opening decides which columns and tables are read, and version 0 means there is nothing
 * to read.
 */
#include "systemerror.h"
#include "resultsdatabase.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

#include "exam/constants.h"
#include "reportfiles.h"
#include "schema.h"
#include "station/sqlbase/sqlbase.h"

namespace archive {

namespace {

// A key press should never wait long on a database another program holds.
constexpr std::chrono::milliseconds BusyTimeout{250};

// The lines share one column as a compact JSON array, so a line may hold any character: the lines
// a and b become ["a","b"]. An empty report gives a null string.
QString ReportText(const QStringList& lines) {
    if (lines.isEmpty()) return {};
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

// A NULL column or text that is not a JSON array gives an empty list, so no separate check is
// needed by the caller.
QStringList ReportFromText(const QString& text) {
    QStringList lines;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) lines << v.toString();
    return lines;
}

// An unset value becomes an invalid QVariant, which is bound as NULL.
template <typename T>
QVariant Maybe(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Binds the placeholders that the insert and the update statement have in common. Each one is
// bound on every call, NULL included, because a prepared statement is reused and would otherwise
// keep the value of the record before. The code, name and identification time are not among them:
// Insert binds those itself and an update leaves them unchanged.
void BindExamFields(QSqlQuery& q, const ExamRecord& r) {
    q.bindValue(QStringLiteral(":status"), StatusKey(r.status));
    q.bindValue(QStringLiteral(":current_task"), r.currentTask);
    q.bindValue(QStringLiteral(":instruction_seconds"), Maybe(r.instructionSeconds));
    q.bindValue(QStringLiteral(":end_time"), r.endTime ? sqlbase::WallTimeText(*r.endTime) : QVariant());
    // The five score columns are filled or NULL together; ExamFromRow relies on this and looks at
    // the first of them only.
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
    q.bindValue(QStringLiteral(":revision"), r.revision);
}

// Serves both task statements. The mark is worked out here from the answer, so the two columns
// change together.
void BindTask(QSqlQuery& q, qint64 id, int task, const exam::TaskResult& t) {
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":task"), task);
    q.bindValue(QStringLiteral(":answer"), t.Answer);
    q.bindValue(QStringLiteral(":seconds"), t.Seconds);
    q.bindValue(QStringLiteral(":mark"), TaskMark(task, t.Answer));
}

// These texts are what the kind column holds; StepFromRow compares with "answer" and takes
// anything else as a move, so the two functions must change together.
QString KindKey(exam::PathStep::Kind kind) {
    return kind == exam::PathStep::Kind::Answer ? QStringLiteral("answer") : QStringLiteral("move");
}

// A row of path_step from its columns kind, ms, task, answer at `first` onwards.
exam::PathStep StepFromRow(const QSqlQuery& q, int first) {
    exam::PathStep step;
    step.kind = q.value(first).toString() == QLatin1String("answer") ? exam::PathStep::Kind::Answer
                                                                      : exam::PathStep::Kind::Move;
    step.ms = q.value(first + 1).toLongLong();
    step.task = q.value(first + 2).toInt();
    // A move is stored with a NULL answer and reads back as 0.
    step.answer = step.kind == exam::PathStep::Kind::Answer ? q.value(first + 3).toInt() : 0;
    return step;
}

// A version-1 archive has no columns for the session, the path and the revision: its records
// read as held by no station, with no path recorded.
QString SelectExam(bool withReport, int version) {
    // ExamFromRow reads by position, so the list always has 18 columns, 0 to 17. What is left out
    // or does not exist in the version is replaced by a constant in its place: without the report
    // column 13 is NULL, and in version 1 columns 15 to 17 are NULL, 0 and 0.
    return QStringLiteral(
               "SELECT id, code, name, identified_at, instruction_seconds, end_time, status, "
               "current_task, correct, answered, mean_seconds, sd_seconds, variation_percent, %1, "
               "report_file, %2 FROM examination")
        .arg(withReport ? QStringLiteral("report") : QStringLiteral("NULL"),
             version >= 2 ? QStringLiteral("session, path_recorded, revision")
                          : QStringLiteral("NULL, 0, 0"));
}

// The column numbers follow SelectExam; a column added there shifts those after it here.
ExamRecord ExamFromRow(const QSqlQuery& q) {
    ExamRecord r;
    r.id = q.value(0).toLongLong();
    r.code = q.value(1).toString();
    r.name = q.value(2).toString();
    r.identifiedAt = sqlbase::WallTimeFromText(q.value(3).toString());
    if (!q.value(4).isNull()) r.instructionSeconds = q.value(4).toDouble();
    if (!q.value(5).isNull()) r.endTime = sqlbase::WallTimeFromText(q.value(5).toString());
    // A status text that is not recognised reads as interrupted, so the record is still returned
    // and does not pass for a complete one.
    r.status = StatusFromKey(q.value(6).toString()).value_or(ExamStatus::Interrupted);
    r.currentTask = q.value(7).toInt();
    // The correct count decides for the whole score: when it is NULL the record has no score,
    // which differs from a score of 0.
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

// Removes the write-ahead log and shared-memory files as well, as a leftover log must not be met
// by a new database of the same name. The empty suffix stands for the database itself, which goes
// last.
void RemoveFiles(const QString& path) {
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
        QFile::remove(path + suffix);
}

}  // namespace

ResultsDatabase::ResultsDatabase() : m_connection("archive") {}

ResultsDatabase::~ResultsDatabase() { Close(); }

// The statements go before the connection, because Qt cannot remove a connection cleanly while
// queries still use it. May be called when nothing is open, as Open does first thing.
void ResultsDatabase::Close() {
    m_insertExam.reset();
    m_insertTask.reset();
    m_updateExam.reset();
    m_updateTask.reset();
    m_insertStep.reset();
    m_storedSteps.reset();
    m_connection.Remove();
    m_open = false;
    m_version = 0;
}

QString ResultsDatabase::Fail(const QString& what, const QSqlQuery& query) {
    return sqlbase::Failure(what, query);
}

// Closes whatever was open before, so after a failure no earlier database remains in use. A
// missing file is an error for a reader; for a writer the folder and an empty file are made first,
// which SQLite accepts as an empty database.
QString ResultsDatabase::Open(const QString& path, Mode mode) {
    Close();
    m_path = path;
    if (path.isEmpty()) return QStringLiteral("путь к базе не задан");
    const QFileInfo info(path);
    if (info.isDir()) return QStringLiteral("на этом месте папка, а не файл базы");
    if (mode == Mode::ReadOnly && !info.exists()) return QStringLiteral("файла базы нет");
    bool created = false;
    if (mode == Mode::ReadWrite && !info.exists()) {
        if (QString error = PrepareFolder(info.absolutePath()); !error.isEmpty())
            return QStringLiteral("папка базы «%1»: %2").arg(info.absolutePath(), error);
        // Created here first, so that the database and its journal files are the user's only.
        QFile file(path);
        // NewOnly makes this fail if the file has appeared since the check above, so a file made
        // by someone else is never taken for one created here and removed below.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return SystemErrorText(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        created = true;
    }

    QString error = Connect(mode, false);
    if (!error.isEmpty()) {
        Close();
        // A database this start created and could not set up is no database: nothing of it
        // stays behind.
        if (created) RemoveFiles(path);
    }
    return error;
}

// Opens the file and decides by its content what may be done with it. A reader stops after the
// version is known; a writer goes on to the journal mode, the tables and the statements. On an
// error the connection may be left open, and the caller closes it.
QString ResultsDatabase::Connect(Mode mode, bool unchanging) {
    sqlbase::SqliteOptions options;
    options.readOnly = mode == Mode::ReadOnly;
    options.unchanging = unchanging;
    options.busyTimeout = BusyTimeout;
    if (QString error = sqlbase::OpenSqlite(m_connection, m_path, options); !error.isEmpty()) return error;
    m_open = true;
    QSqlDatabase db = m_connection.Db();

    // Nothing is written before the file is known to be an archive of ours or empty: another
    // program's database is left exactly as it was.
    schema::FileState state;
    {
        QSqlQuery q(db);
        // The query lives in its own block so that it is gone before the connection may have to be
        // closed for the second try.
        state = schema::ReadState(q);
    }
    // The second try passes unchanging as true, which makes this condition false, so the call
    // repeats itself at most once.
    if (!state.error.isEmpty() && mode == Mode::ReadOnly && !unchanging &&
        !QFileInfo::exists(m_path + QStringLiteral("-wal"))) {
        // A reader of a WAL database needs its shared-memory file beside it, which a folder the
        // user may only read does not let it make. With no write-ahead log there, no station has
        // the archive open (a station cannot write in that folder either), and the file alone is
        // the whole archive: it is read as a file that does not change.
        db = QSqlDatabase();
        Close();
        const QString retry = Connect(mode, true);
        if (retry.isEmpty()) return {};
        Close();
        // The first error is returned, not that of the second try, as it tells what was wrong with
        // the ordinary way of opening.
        return state.error;
    }
    if (!state.error.isEmpty()) return state.error;
    QSqlQuery q(db);
    if (const QString refusal = schema::Refusal(state.content); !refusal.isEmpty()) return refusal;

    if (mode == Mode::ReadOnly) {
        // An older archive is read as it is; an empty one has nothing recorded yet.
        m_version = state.content == schema::Content::Empty ? 0 : state.version;
        return {};
    }

    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
        return Fail(QStringLiteral("чтение базы"), q);
    if (q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("база не переходит в режим WAL");
    q.finish();
    // Both settings belong to the connection and are made at each opening. With WAL, NORMAL does
    // not sync at every commit: a power cut may lose the last commits but does not damage the
    // file. Update asks for more where it matters. Foreign keys are off in SQLite by default.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !q.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
        return Fail(QStringLiteral("настройка базы"), q);

    if (state.content != schema::Content::Current) {
        // Another station may be setting up the same file: the write lock is taken first and
        // the file looked at again under it.
        const QString creating = QStringLiteral("создание таблиц");
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return Fail(creating, q);
        // The state read before the lock may be out of date, so the decision to create or upgrade
        // rests on this one.
        state = schema::ReadState(q);
        QString error = state.error.isEmpty() ? schema::CreateOrUpgrade(q, state) : state.error;
        if (error.isEmpty() && !q.exec(QStringLiteral("COMMIT"))) error = Fail(creating, q);
        if (!error.isEmpty()) {
            // A COMMIT that fails can leave the transaction open, so it is rolled back like any
            // other failure. The error text is already taken, and a separate query leaves it
            // alone.
            QSqlQuery rollback(db);
            rollback.exec(QStringLiteral("ROLLBACK"));
            return error;
        }
    }
    m_version = SchemaVersion;
    return Prepare();
}

// Compiles the statements once for all later writes. SQLite checks table and column names while
// preparing, so a file with other tables is refused at opening and not at the first answer.
// Placeholder names must match those in BindExamFields, BindTask and WriteSteps.
QString ResultsDatabase::Prepare() {
    QSqlDatabase db = m_connection.Db();
    m_insertExam.emplace(db);
    m_insertTask.emplace(db);
    m_updateExam.emplace(db);
    m_updateTask.emplace(db);
    m_insertStep.emplace(db);
    m_storedSteps.emplace(db);
    const bool ok =
        m_insertExam->prepare(QStringLiteral(
            "INSERT INTO examination (code, name, identified_at, instruction_seconds, end_time, "
            "status, current_task, correct, answered, mean_seconds, sd_seconds, "
            "variation_percent, report, report_file, session, path_recorded, revision) VALUES "
            "(:code, :name, :identified_at, :instruction_seconds, :end_time, :status, "
            ":current_task, :correct, :answered, :mean_seconds, :sd_seconds, :variation_percent, "
            ":report, :report_file, :session, :path_recorded, :revision)")) &&
        m_insertTask->prepare(QStringLiteral(
            "INSERT INTO task_result (examination_id, task, answer, seconds, answer_key, mark) "
            "VALUES (:id, :task, :answer, :seconds, :answer_key, :mark)")) &&
        m_updateExam->prepare(QStringLiteral(
            "UPDATE examination SET instruction_seconds = :instruction_seconds, "
            "end_time = :end_time, status = :status, current_task = :current_task, "
            "correct = :correct, answered = :answered, mean_seconds = :mean_seconds, "
            "sd_seconds = :sd_seconds, variation_percent = :variation_percent, report = :report, "
            "report_file = :report_file, session = :session, path_recorded = :path_recorded, "
            "revision = :revision WHERE id = :id")) &&
        m_updateTask->prepare(QStringLiteral(
            "UPDATE task_result SET answer = :answer, seconds = :seconds, mark = :mark "
            "WHERE examination_id = :id AND task = :task")) &&
        m_insertStep->prepare(QStringLiteral(
            "INSERT INTO path_step (examination_id, seq, ms, kind, task, answer) "
            "VALUES (:id, :seq, :ms, :kind, :task, :answer)")) &&
        m_storedSteps->prepare(QStringLiteral(
            "SELECT coalesce(max(seq), 0) FROM path_step WHERE examination_id = :id"));
    if (!ok) return QStringLiteral("в базе не те таблицы");
    return {};
}

// Commits if the body returns an empty string and rolls back otherwise, so a body must report each
// failure that should undo its work. A failed commit is rolled back too. SQLite does not nest
// these transactions, so a body must not start another on this connection.
QString ResultsDatabase::RunInTransaction(const std::function<QString()>& body) {
    QSqlDatabase db = m_connection.Db();
    if (!db.transaction()) return SqlErrorText(db.lastError());
    QString error = body();
    if (error.isEmpty() && !db.commit()) error = SqlErrorText(db.lastError());
    if (!error.isEmpty()) db.rollback();
    return error;
}

// Steps are numbered from 1 in their order; those from `from` on are written.
QString ResultsDatabase::WriteSteps(qint64 id, const std::vector<exam::PathStep>& path,
                                    std::size_t from) {
    // With three steps held and a path of five, from is 3: path[3] and path[4] are written with
    // seq 4 and 5. If from is not below the size of the path, nothing is written.
    QSqlQuery& s = *m_insertStep;
    for (std::size_t i = from; i < path.size(); ++i) {
        const exam::PathStep& step = path[i];
        s.bindValue(QStringLiteral(":id"), id);
        s.bindValue(QStringLiteral(":seq"), static_cast<qint64>(i + 1));
        s.bindValue(QStringLiteral(":ms"), static_cast<qint64>(step.ms));
        s.bindValue(QStringLiteral(":kind"), KindKey(step.kind));
        s.bindValue(QStringLiteral(":task"), step.task);
        s.bindValue(QStringLiteral(":answer"),
                    step.kind == exam::PathStep::Kind::Answer ? QVariant(step.answer) : QVariant());
        if (!s.exec()) return Fail(QStringLiteral("запись хода обследования"), s);
    }
    return {};
}

// Adds the examination with a row for every task, answered or not, so that later updates only have
// to change rows that exist. All of it is one transaction.
QString ResultsDatabase::Insert(ExamRecord& record) {
    // A database opened for reading has no prepared statements, so it is refused here as well.
    if (!m_open || !m_insertExam) return QStringLiteral("база не открыта");
    qint64 id = 0;
    const QString error = RunInTransaction([&]() -> QString {
        QSqlQuery& e = *m_insertExam;
        e.bindValue(QStringLiteral(":code"), record.code);
        e.bindValue(QStringLiteral(":name"), record.name);
        e.bindValue(QStringLiteral(":identified_at"), sqlbase::WallTimeText(record.identifiedAt));
        BindExamFields(e, record);
        if (!e.exec()) return Fail(QStringLiteral("запись обследования"), e);
        // Read before the task rows are inserted, because SQLite keeps one last row id for the
        // whole connection and each insert replaces it.
        id = e.lastInsertId().toLongLong();
        QSqlQuery& t = *m_insertTask;
        // Tasks are numbered from 1 to TaskCount inclusive; element 0 of the table is not stored.
        for (int k = 1; k <= exam::TaskCount; ++k) {
            BindTask(t, id, k, record.tasks[k]);
            // The right answer is stored with the task once, at the insert; updates do not touch
            // it.
            t.bindValue(QStringLiteral(":answer_key"), static_cast<int>(exam::AnswerKey[k]));
            if (!t.exec()) return Fail(QStringLiteral("запись задания"), t);
        }
        return WriteSteps(id, record.path, 0);
    });
    // The record gets its id only after the commit, so a failed insert leaves the id it had.
    if (error.isEmpty()) record.id = id;
    return error;
}

// Writes the changes of a record already inserted; record.id must be its row. The stored table is
// what the caller knows the database to hold: a task equal to it is skipped, so a wrong table
// would leave old rows in place. Durable asks for the commit to be synced to the disk.
QString ResultsDatabase::Update(const ExamRecord& record, const exam::TaskTable& stored,
                                bool durable) {
    if (!m_open || !m_updateExam) return QStringLiteral("база не открыта");
    QSqlDatabase db = m_connection.Db();
    QSqlQuery pragma(db);
    // Set before the transaction begins, since SQLite does not let this setting change inside one.
    if (durable) pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    const QString error = RunInTransaction([&]() -> QString {
        QSqlQuery& e = *m_updateExam;
        BindExamFields(e, record);
        e.bindValue(QStringLiteral(":id"), record.id);
        if (!e.exec()) return Fail(QStringLiteral("запись обследования"), e);
        // An UPDATE that matches no row is no error in SQL, so the count is what shows that the
        // examination has been deleted.
        if (e.numRowsAffected() != 1)
            return QStringLiteral("обследования №%1 больше нет в базе").arg(record.id);
        QSqlQuery& t = *m_updateTask;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            if (record.tasks[k] == stored[k]) continue;
            BindTask(t, record.id, k, record.tasks[k]);
            if (!t.exec()) return Fail(QStringLiteral("запись задания"), t);
        }
        // The path only grows: the steps the database holds stay, the new ones are added.
        QSqlQuery& c = *m_storedSteps;
        c.bindValue(QStringLiteral(":id"), record.id);
        if (!c.exec() || !c.next()) return Fail(QStringLiteral("чтение хода обследования"), c);
        // The highest seq equals the number of steps held, as they are numbered from 1 without
        // gaps. The lower bound of 0 keeps a negative value from turning into a huge unsigned one.
        const auto held = static_cast<std::size_t>(std::max<qint64>(0, c.value(0).toLongLong()));
        // Ends the read before rows are added to the same table.
        c.finish();
        return WriteSteps(record.id, record.path, held);
    });
    // Put back whether or not the write succeeded, so that the ordinary updates after it stay
    // quick.
    if (durable) pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return error;
}

// An id that is not in the database is no error: the text is empty and so is the record. The
// caller has to look at both.
QString ResultsDatabase::Load(qint64 id, std::optional<ExamRecord>& record) {
    record.reset();
    if (!m_open) return QStringLiteral("база не открыта");
    // Version 0 is an empty file opened for reading: it has no tables, so a query would fail.
    if (m_version == 0) return {};
    QSqlDatabase db = m_connection.Db();
    // The examination, its tasks and its path in one snapshot.
    return RunInTransaction([&]() -> QString {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(SelectExam(true, m_version) + QStringLiteral(" WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), id);
        if (!q.exec()) return Fail(QStringLiteral("чтение базы"), q);
        if (!q.next()) return {};
        ExamRecord r = ExamFromRow(q);
        QSqlQuery t(db);
        t.setForwardOnly(true);
        t.prepare(QStringLiteral(
            "SELECT task, answer, seconds FROM task_result WHERE examination_id = :id"));
        t.bindValue(QStringLiteral(":id"), id);
        if (!t.exec()) return Fail(QStringLiteral("чтение базы"), t);
        while (t.next()) {
            const int k = t.value(0).toInt();
            // A task number outside the table is skipped instead of written past its end; a task
            // without a row keeps its default. The result takes the seconds first, hence column 2
            // before column 1.
            if (k >= 1 && k <= exam::TaskCount)
                r.tasks[k] = exam::TaskResult{t.value(2).toDouble(), t.value(1).toInt()};
        }
        if (m_version >= 2) {
            QSqlQuery s(db);
            s.setForwardOnly(true);
            s.prepare(QStringLiteral("SELECT kind, ms, task, answer FROM path_step "
                                     "WHERE examination_id = :id ORDER BY seq"));
            s.bindValue(QStringLiteral(":id"), id);
            if (!s.exec()) return Fail(QStringLiteral("чтение базы"), s);
            while (s.next()) r.path.push_back(StepFromRow(s, 0));
        }
        // Filled only after every query has run, so a failed one does not hand out half a record.
        record = std::move(r);
        return {};
    });
}

// Visits the records in the order of their ids, holding one at a time in memory. The reference is
// good only during the visit, which runs inside the transaction and so must not call Load, Insert
// or Update on this object. An error may come after some records have been visited.
QString ResultsDatabase::ForEach(const std::function<void(const ExamRecord&)>& visit,
                                 bool withReport, bool withPath) {
    if (!m_open) return QStringLiteral("база не открыта");
    if (m_version == 0) return {};
    QSqlDatabase db = m_connection.Db();
    // Every side in the order of the examination's id, read in one snapshot and merged.
    const QString error = RunInTransaction([&]() -> QString {
        QSqlQuery e(db), t(db), s(db);
        e.setForwardOnly(true);
        t.setForwardOnly(true);
        s.setForwardOnly(true);
        if (!e.exec(SelectExam(withReport, m_version) + QStringLiteral(" ORDER BY id")))
            return Fail(QStringLiteral("чтение базы"), e);
        if (!t.exec(QStringLiteral("SELECT examination_id, task, answer, seconds FROM "
                                   "task_result ORDER BY examination_id, task")))
            return Fail(QStringLiteral("чтение базы"), t);
        bool moreSteps = false;
        if (m_version >= 2 && withPath) {
            if (!s.exec(QStringLiteral("SELECT examination_id, kind, ms, task, answer FROM "
                                       "path_step ORDER BY examination_id, seq")))
                return Fail(QStringLiteral("чтение базы"), s);
            // Stays false when no path is wanted or the version has none, so the loops below do
            // not touch a query that was never run.
            moreSteps = s.next();
        }
        bool more = t.next();
        // The three results advance side by side. With examinations 3 and 5 and task rows for 3, 4
        // and 5, the first round takes the row of 3 and stops at 4; the second skips 4, which
        // belongs to no examination read, and takes 5. This works only while all three are sorted
        // by the same id.
        while (e.next()) {
            ExamRecord r = ExamFromRow(e);
            while (more && t.value(0).toLongLong() < r.id) more = t.next();
            while (more && t.value(0).toLongLong() == r.id) {
                const int k = t.value(1).toInt();
                if (k >= 1 && k <= exam::TaskCount)
                    r.tasks[k] = exam::TaskResult{t.value(3).toDouble(), t.value(2).toInt()};
                more = t.next();
            }
            while (moreSteps && s.value(0).toLongLong() < r.id) moreSteps = s.next();
            while (moreSteps && s.value(0).toLongLong() == r.id) {
                // Column 0 is the examination's id here, so the step begins at column 1, unlike in
                // Load.
                r.path.push_back(StepFromRow(s, 1));
                moreSteps = s.next();
            }
            visit(r);
        }
        // The loop ends in the same way at the last row and on a read error; only the error state
        // tells them apart.
        if (e.lastError().isValid()) return Fail(QStringLiteral("чтение базы"), e);
        return {};
    });
    return error;
}

}  // namespace archive
