#include "schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "station/sqlbase/sqlbase.h"

namespace archive::schema {

namespace {

// The archive as this version of the station creates it.
const char* const Tables[] = {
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
};

// What a version-1 archive lacks: who holds a record, its path and its revision, and what the
// central store has acknowledged.
const char* const AddedInVersion2[] = {
    "ALTER TABLE examination ADD COLUMN session TEXT",
    "ALTER TABLE examination ADD COLUMN path_recorded INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE examination ADD COLUMN revision INTEGER NOT NULL DEFAULT 0",
    // Every record kept so far has been stored once at least.
    "UPDATE examination SET revision = 1",
};

const char* const NewInVersion2[] = {
    R"(CREATE TABLE path_step (
        examination_id INTEGER NOT NULL REFERENCES examination(id) ON DELETE CASCADE,
        seq INTEGER NOT NULL,
        ms INTEGER NOT NULL,
        kind TEXT NOT NULL CHECK (kind IN ('answer', 'move')),
        task INTEGER NOT NULL CHECK (task BETWEEN 1 AND 20),
        answer INTEGER,
        PRIMARY KEY (examination_id, seq)) WITHOUT ROWID)",
    R"(CREATE TABLE central_delivery (
        examination_id INTEGER PRIMARY KEY REFERENCES examination(id) ON DELETE CASCADE,
        revision INTEGER NOT NULL,
        delivered_at TEXT NOT NULL))",
};

// What a centre has acknowledged is kept per centre (its identity, which the centre's database
// holds), so that a station pointed at another centre sends it everything; and each connection
// of the station's settings remembers the centre last met through it and a login it refused.
// The acknowledgements of version 2 named no centre: they are let go, and the station's centre
// gets everything once more (it keeps what it holds unchanged).
const char* const InVersion3[] = {
    "DROP TABLE central_delivery",
    R"(CREATE TABLE central_delivery (
        centre TEXT NOT NULL,
        examination_id INTEGER NOT NULL REFERENCES examination(id) ON DELETE CASCADE,
        revision INTEGER NOT NULL,
        delivered_at TEXT NOT NULL,
        PRIMARY KEY (centre, examination_id)) WITHOUT ROWID)",
    R"(CREATE TABLE central_connection (
        connection TEXT PRIMARY KEY,
        centre TEXT,
        met_at TEXT,
        refused_at TEXT,
        refusal TEXT,
        retry_at TEXT))",
};

template <std::size_t N>
QString RunAll(QSqlQuery& q, const char* const (&statements)[N], const QString& what) {
    for (const char* statement : statements)
        if (!q.exec(QString::fromLatin1(statement))) return sqlbase::Failure(what, q);
    return {};
}

}  // namespace

FileState ReadState(QSqlQuery& q) {
    FileState state;
    const auto fail = [&] {
        state.error = sqlbase::Failure(QStringLiteral("чтение базы"), q);
        q.finish();
        return state;
    };
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) return fail();
    const qint64 applicationId = q.value(0).toLongLong();
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) return fail();
    const int version = q.value(0).toInt();
    q.finish();
    if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master"))) return fail();
    int objects = 0;
    bool examination = false, taskResult = false;
    while (q.next()) {
        ++objects;
        if (q.value(0).toString() != QLatin1String("table")) continue;
        examination = examination || q.value(1).toString() == QLatin1String("examination");
        taskResult = taskResult || q.value(1).toString() == QLatin1String("task_result");
    }
    if (q.lastError().isValid()) return fail();
    q.finish();

    state.version = version;
    if (applicationId == ApplicationId) {
        if (version > Version) state.content = Content::Newer;
        else if (version == Version) state.content = Content::Current;
        else if (version == 1 && examination && taskResult) state.content = Content::Version1;
        else if (version > 1) state.content = Content::Older;
        return state;
    }
    if (applicationId != 0) return state;  // another program's mark
    if (version == 0 && objects == 0) state.content = Content::Empty;
    // The first archives carried no mark of their own, only their version and their tables.
    else if (version == 1 && examination && taskResult) state.content = Content::Version1;
    return state;
}

QString Refusal(Content content) {
    switch (content) {
        case Content::Newer: return QStringLiteral("база создана более новой версией программы");
        case Content::Foreign:
            return QStringLiteral("это база другой программы, а не база результатов; файл оставлен "
                                  "как есть");
        default: return {};
    }
}

QString CreateOrUpgrade(QSqlQuery& q, const FileState& state) {
    const QString creating = QStringLiteral("создание таблиц");
    const QString upgrading = QStringLiteral("обновление таблиц до новой версии");
    if (const QString refusal = Refusal(state.content); !refusal.isEmpty()) return refusal;
    if (state.content == Content::Current) return {};
    QString error;
    if (state.content == Content::Empty) error = RunAll(q, Tables, creating);
    if (error.isEmpty() && state.content == Content::Version1) error = RunAll(q, AddedInVersion2, upgrading);
    if (error.isEmpty() && (state.content == Content::Empty || state.content == Content::Version1))
        error = RunAll(q, NewInVersion2, upgrading);
    if (error.isEmpty() && state.content != Content::Current) error = RunAll(q, InVersion3, upgrading);
    if (error.isEmpty() && (!q.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId)) ||
                            !q.exec(QStringLiteral("PRAGMA user_version=%1").arg(Version))))
        error = sqlbase::Failure(creating, q);
    return error;
}

}  // namespace archive::schema
