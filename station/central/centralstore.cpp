#include "centralstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <unordered_map>
#include <vector>

#include "connection.h"
#include "exam/constants.h"
#include "exam/outcome.h"
#include "station/sqlbase/sqlbase.h"

namespace central {

namespace {

// Each entry brings the tables from the version before it to its own number.
const std::vector<std::vector<const char*>> SchemaSteps = {
    {
        R"(CREATE TABLE orvid_schema_version (
            version integer PRIMARY KEY,
            applied_at timestamptz NOT NULL DEFAULT now()))",
        R"(CREATE TABLE examination (
            id bigserial PRIMARY KEY,
            station_id uuid NOT NULL,
            local_id bigint NOT NULL,
            station_name text NOT NULL,
            revision bigint NOT NULL,
            code text NOT NULL,
            name text NOT NULL,
            identified_at timestamp(3) NOT NULL,
            instruction_seconds double precision,
            end_time timestamp(3),
            status text NOT NULL CHECK (status IN ('in progress', 'complete', 'interrupted')),
            current_task integer NOT NULL,
            correct integer,
            answered integer,
            mean_seconds double precision,
            sd_seconds double precision,
            variation_percent double precision,
            path_recorded boolean NOT NULL,
            path_steps integer NOT NULL,
            report_lines integer NOT NULL,
            delivered_at timestamptz NOT NULL DEFAULT now(),
            UNIQUE (station_id, local_id)))",
        "CREATE INDEX examination_identified ON examination (identified_at, id)",
        R"(CREATE TABLE task_result (
            examination_id bigint NOT NULL REFERENCES examination (id),
            task integer NOT NULL CHECK (task BETWEEN 1 AND 20),
            answer integer NOT NULL,
            seconds double precision NOT NULL,
            answer_key integer NOT NULL,
            mark text NOT NULL,
            PRIMARY KEY (examination_id, task)))",
        R"(CREATE TABLE path_step (
            examination_id bigint NOT NULL REFERENCES examination (id),
            seq integer NOT NULL,
            ms bigint NOT NULL,
            kind text NOT NULL CHECK (kind IN ('answer', 'move')),
            task integer NOT NULL CHECK (task BETWEEN 1 AND 20),
            answer integer,
            PRIMARY KEY (examination_id, seq)))",
        R"(CREATE TABLE report_line (
            examination_id bigint NOT NULL REFERENCES examination (id),
            line_no integer NOT NULL,
            text text NOT NULL,
            PRIMARY KEY (examination_id, line_no)))",
    },
    {
        // The centre's identity: a station keeps what each centre acknowledged under it, so that
        // a station pointed at another database sends that one everything.
        R"(CREATE TABLE orvid_centre (
            id uuid PRIMARY KEY,
            created_at timestamptz NOT NULL DEFAULT now()))",
        "INSERT INTO orvid_centre (id) VALUES (gen_random_uuid())",
    },
    {
        // Each station's rows belong to the login that delivered them first: a station id is
        // registered to the login at its first delivery, and row-level security lets a login add
        // and change only the rows of the stations registered to it. The table's owner (the one
        // who runs --central-init) is not bound by it.
        R"(CREATE TABLE orvid_station_login (
            station_id uuid PRIMARY KEY,
            login name NOT NULL,
            registered_at timestamptz NOT NULL DEFAULT now()))",
        R"(CREATE FUNCTION orvid_register_station(station uuid) RETURNS boolean
            LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $$
            BEGIN
                INSERT INTO orvid_station_login (station_id, login) VALUES (station, session_user)
                    ON CONFLICT DO NOTHING;
                RETURN EXISTS (SELECT 1 FROM orvid_station_login
                               WHERE station_id = station AND login = session_user);
            END $$)",
        R"(CREATE FUNCTION orvid_station_mine(station uuid) RETURNS boolean
            LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public AS $$
                SELECT EXISTS (SELECT 1 FROM orvid_station_login
                               WHERE station_id = station AND login = session_user) $$)",
        R"(CREATE FUNCTION orvid_examination_mine(examination bigint) RETURNS boolean
            LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public AS $$
                SELECT EXISTS (SELECT 1 FROM examination e
                               JOIN orvid_station_login l ON l.station_id = e.station_id
                               WHERE e.id = examination AND l.login = session_user) $$)",
        "REVOKE ALL ON FUNCTION orvid_register_station(uuid) FROM PUBLIC",
        "REVOKE ALL ON FUNCTION orvid_station_mine(uuid) FROM PUBLIC",
        "REVOKE ALL ON FUNCTION orvid_examination_mine(bigint) FROM PUBLIC",
        "ALTER TABLE examination ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY examination_read ON examination FOR SELECT USING (true)",
        "CREATE POLICY examination_add ON examination FOR INSERT WITH CHECK (orvid_station_mine(station_id))",
        R"(CREATE POLICY examination_change ON examination FOR UPDATE
            USING (orvid_station_mine(station_id)) WITH CHECK (orvid_station_mine(station_id)))",
        "ALTER TABLE task_result ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY task_result_read ON task_result FOR SELECT USING (true)",
        "CREATE POLICY task_result_add ON task_result FOR INSERT WITH CHECK (orvid_examination_mine(examination_id))",
        R"(CREATE POLICY task_result_change ON task_result FOR UPDATE
            USING (orvid_examination_mine(examination_id)) WITH CHECK (orvid_examination_mine(examination_id)))",
        "ALTER TABLE path_step ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY path_step_read ON path_step FOR SELECT USING (true)",
        "CREATE POLICY path_step_add ON path_step FOR INSERT WITH CHECK (orvid_examination_mine(examination_id))",
        R"(CREATE POLICY path_step_change ON path_step FOR UPDATE
            USING (orvid_examination_mine(examination_id)) WITH CHECK (orvid_examination_mine(examination_id)))",
        "ALTER TABLE report_line ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY report_line_read ON report_line FOR SELECT USING (true)",
        "CREATE POLICY report_line_add ON report_line FOR INSERT WITH CHECK (orvid_examination_mine(examination_id))",
        R"(CREATE POLICY report_line_change ON report_line FOR UPDATE
            USING (orvid_examination_mine(examination_id)) WITH CHECK (orvid_examination_mine(examination_id)))",
    },
    {
        // What the statistics of a group read of each examination, in its own row, so that
        // counting a group reads one row per examination instead of twenty: the number of right
        // answers, the tasks right as bits (task k is bit k - 1), and the seconds of each task
        // answered (none where it was not). A delivery writes it with the examination (a
        // station's login may not read task rows back); the examinations the centre holds
        // already get theirs from their task rows as this step ends (SummaryFromTasks).
        R"(ALTER TABLE examination
            ADD COLUMN summary_score integer,
            ADD COLUMN summary_right integer,
            ADD COLUMN summary_seconds_1 double precision, ADD COLUMN summary_seconds_2 double precision,
            ADD COLUMN summary_seconds_3 double precision, ADD COLUMN summary_seconds_4 double precision,
            ADD COLUMN summary_seconds_5 double precision, ADD COLUMN summary_seconds_6 double precision,
            ADD COLUMN summary_seconds_7 double precision, ADD COLUMN summary_seconds_8 double precision,
            ADD COLUMN summary_seconds_9 double precision, ADD COLUMN summary_seconds_10 double precision,
            ADD COLUMN summary_seconds_11 double precision, ADD COLUMN summary_seconds_12 double precision,
            ADD COLUMN summary_seconds_13 double precision, ADD COLUMN summary_seconds_14 double precision,
            ADD COLUMN summary_seconds_15 double precision, ADD COLUMN summary_seconds_16 double precision,
            ADD COLUMN summary_seconds_17 double precision, ADD COLUMN summary_seconds_18 double precision,
            ADD COLUMN summary_seconds_19 double precision, ADD COLUMN summary_seconds_20 double precision)",
        // Each code's completed examinations in order: the first of them counts in a group.
        "CREATE INDEX examination_code_complete ON examination (code, identified_at, id) WHERE status = 'complete'",
    },
};

static_assert(exam::TaskCount == 20, "the summary has a column of seconds for each of the 20 tasks");

// The version whose step adds the summary.
constexpr int SummaryVersion = 4;

QString SecondsColumn(int task) { return QStringLiteral("summary_seconds_%1").arg(task); }

// The summary's columns: the score, the tasks right, the seconds of tasks 1..20.
QStringList SummaryColumns() {
    QStringList columns{QStringLiteral("summary_score"), QStringLiteral("summary_right")};
    for (int k = 1; k <= exam::TaskCount; ++k) columns << SecondsColumn(k);
    return columns;
}

// Each examination's summary from its task rows by the score's rule (exam/outcome.h).
QString SummaryFromTasks() {
    const QString right = QString::fromStdString(exam::RightSql("t.answer", "t.answer_key"));
    const QString answered = QString::fromStdString(exam::AnsweredSql("t.answer", "t.answer_key"));
    QStringList values{QStringLiteral("count(*) FILTER (WHERE %1)").arg(right),
                       QStringLiteral("COALESCE(bit_or(1 << (t.task - 1)) FILTER (WHERE %1), 0)").arg(right)};
    for (int k = 1; k <= exam::TaskCount; ++k)
        values << QStringLiteral("max(t.seconds) FILTER (WHERE t.task = %1 AND %2)").arg(k).arg(answered);
    return QStringLiteral("UPDATE examination e SET (%1) = (SELECT %2 FROM task_result t WHERE t.examination_id = e.id)")
        .arg(SummaryColumns().join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// The identity a station keeps its acknowledgements under: the centre's own number and the
// database's. A copy of the database (CREATE DATABASE ... TEMPLATE, a restored dump) is another
// centre to the stations, which send it everything they hold: it may lack what they delivered
// to the original since.
constexpr const char* CentreIdentity =
    "SELECT CAST(c.id AS text) || '/' || CAST(d.oid AS text) FROM orvid_centre c "
    "JOIN pg_database d ON d.datname = current_database() ORDER BY c.created_at LIMIT 1";

// Any number both sides agree on: stations that find the tables missing at the same moment
// create them one after the other.
constexpr qint64 SchemaLockKey = 0x4F524647;

// A station's login may add and change examinations but not read what they hold: every
// statement below reads no column but the keys, the revision, the status and the time of
// identification, and sets columns from the values sent.
constexpr const char* ExamColumns =
    "station_name = :station_name, revision = :revision, code = :code, name = :name, "
    "instruction_seconds = :instruction_seconds, end_time = CAST(:end_time AS timestamp), "
    "status = :status, current_task = :current_task, correct = :correct, answered = :answered, "
    "mean_seconds = :mean_seconds, sd_seconds = :sd_seconds, "
    "variation_percent = :variation_percent, path_recorded = :path_recorded, "
    "path_steps = :path_steps, report_lines = :report_lines, delivered_at = now()";

// Only a newer revision of the same examination, and never from a final status back.
constexpr const char* UpdateExam = R"(
    UPDATE examination SET %1
    WHERE station_id = CAST(:station_id AS uuid) AND local_id = :local_id
        AND revision < :revision2 AND identified_at = CAST(:identified_at AS timestamp)
        AND (status = 'in progress' OR status = :status2)
    RETURNING id)";

constexpr const char* InsertExam = R"(
    INSERT INTO examination (station_id, local_id, station_name, revision, code, name,
        identified_at, instruction_seconds, end_time, status, current_task, correct, answered,
        mean_seconds, sd_seconds, variation_percent, path_recorded, path_steps, report_lines, %1)
    VALUES (CAST(:station_id AS uuid), :local_id, :station_name, :revision, :code, :name,
        CAST(:identified_at AS timestamp), :instruction_seconds, CAST(:end_time AS timestamp),
        :status, :current_task, :correct, :answered, :mean_seconds, :sd_seconds,
        :variation_percent, :path_recorded, :path_steps, :report_lines, %2)
    ON CONFLICT DO NOTHING
    RETURNING id)";

// The rows of a table that hangs off the examination, from a JSON array of arrays: those the
// centre has are updated, the others added.
struct ChildTable {
    const char* update;
    const char* insert;
};

const ChildTable TaskRows = {
    R"(UPDATE task_result AS t SET answer = CAST(j->>1 AS integer),
        seconds = CAST(j->>2 AS double precision), answer_key = CAST(j->>3 AS integer), mark = j->>4
    FROM json_array_elements(CAST(:rows AS json)) AS j
    WHERE t.examination_id = :id AND t.task = CAST(j->>0 AS integer))",
    R"(INSERT INTO task_result (examination_id, task, answer, seconds, answer_key, mark)
    SELECT :id, CAST(j->>0 AS integer), CAST(j->>1 AS integer), CAST(j->>2 AS double precision),
        CAST(j->>3 AS integer), j->>4
    FROM json_array_elements(CAST(:rows AS json)) AS j
    ON CONFLICT DO NOTHING)",
};

const ChildTable PathRows = {
    R"(UPDATE path_step AS t SET ms = CAST(j->>1 AS bigint), kind = j->>2,
        task = CAST(j->>3 AS integer), answer = CAST(j->>4 AS integer)
    FROM json_array_elements(CAST(:rows AS json)) AS j
    WHERE t.examination_id = :id AND t.seq = CAST(j->>0 AS integer))",
    R"(INSERT INTO path_step (examination_id, seq, ms, kind, task, answer)
    SELECT :id, CAST(j->>0 AS integer), CAST(j->>1 AS bigint), j->>2, CAST(j->>3 AS integer),
        CAST(j->>4 AS integer)
    FROM json_array_elements(CAST(:rows AS json)) AS j
    ON CONFLICT DO NOTHING)",
};

const ChildTable ReportRows = {
    R"(UPDATE report_line AS t SET text = j->>1
    FROM json_array_elements(CAST(:rows AS json)) AS j
    WHERE t.examination_id = :id AND t.line_no = CAST(j->>0 AS integer))",
    R"(INSERT INTO report_line (examination_id, line_no, text)
    SELECT :id, CAST(j->>0 AS integer), j->>1
    FROM json_array_elements(CAST(:rows AS json)) AS j
    ON CONFLICT DO NOTHING)",
};

using sqlbase::ErrorText;
// Wall-clock readings travel as text without a zone, so no session time zone shifts them.
using sqlbase::WallTimeText;

QString TimeColumn(const char* column) {
    return QStringLiteral("CAST(EXTRACT(EPOCH FROM %1) * 1000 AS bigint)").arg(QLatin1String(column));
}
QDateTime TimeFromMs(const QVariant& ms) {
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::UTC);
}

template <typename T>
QVariant Maybe(const std::optional<T>& value, QMetaType type) {
    return value ? QVariant::fromValue(*value) : QVariant(type);
}

QString Json(const QJsonArray& rows) {
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

QString Exact(double value) { return QString::number(value, 'g', 17); }

// The summary's columns as an UPDATE sets them and as an INSERT lists them and its values.
QString SummarySet() {
    QStringList set;
    for (const QString& column : SummaryColumns()) set << column + QStringLiteral(" = :") + column;
    return QStringLiteral(", ") + set.join(QStringLiteral(", "));
}
QString SummaryValues() { return u':' + SummaryColumns().join(QStringLiteral(", :")); }

// Binds the examination's summary, made from the tasks the delivery sends in the same
// transaction as SummaryFromTasks makes it from the task rows.
void BindSummary(QSqlQuery& q, const exam::TaskTable& tasks) {
    int score = 0, right = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const exam::TaskResult& t = tasks[static_cast<std::size_t>(k)];
        const exam::Outcome outcome = exam::OutcomeOf(k, t.Answer);
        if (exam::IsRight(outcome)) {
            ++score;
            right |= 1 << (k - 1);
        }
        q.bindValue(u':' + SecondsColumn(k),
                    exam::IsAnswered(outcome) ? QVariant(t.Seconds) : QVariant(QMetaType::fromType<double>()));
    }
    q.bindValue(QStringLiteral(":summary_score"), score);
    q.bindValue(QStringLiteral(":summary_right"), right);
}

const char* SelectExam =
    "SELECT id, CAST(station_id AS text), station_name, local_id, code, name, %1, "
    "instruction_seconds, %2, status, current_task, correct, answered, mean_seconds, sd_seconds, "
    "variation_percent, path_recorded, revision, path_steps, report_lines FROM examination";

QString SelectExamText() {
    return QString::fromLatin1(SelectExam).arg(TimeColumn("identified_at"), TimeColumn("end_time"));
}

CentralExam ExamFromRow(const QSqlQuery& q) {
    CentralExam c;
    archive::ExamRecord& r = c.record;
    r.id = q.value(0).toLongLong();
    c.stationId = QUuid::fromString(q.value(1).toString());
    c.stationName = q.value(2).toString();
    c.localId = q.value(3).toLongLong();
    r.code = q.value(4).toString();
    r.name = q.value(5).toString();
    r.identifiedAt = TimeFromMs(q.value(6));
    if (!q.value(7).isNull()) r.instructionSeconds = q.value(7).toDouble();
    if (!q.value(8).isNull()) r.endTime = TimeFromMs(q.value(8));
    r.status = archive::StatusFromKey(q.value(9).toString()).value_or(archive::ExamStatus::Interrupted);
    r.currentTask = q.value(10).toInt();
    if (!q.value(11).isNull())
        r.score = exam::TestScore{q.value(11).toInt(), q.value(12).toInt(), q.value(13).toDouble(),
                                  q.value(14).toDouble(), q.value(15).toDouble()};
    r.pathRecorded = q.value(16).toBool();
    r.revision = q.value(17).toLongLong();
    return c;
}

}  // namespace

int CurrentSchemaVersion() { return static_cast<int>(SchemaSteps.size()); }

CentralStore::CentralStore() : m_connection("central") {}

CentralStore::~CentralStore() { Close(); }

void CentralStore::Close() {
    m_connection.Remove();
    m_open = false;
    m_version = 0;
    m_centre.clear();
    m_registered = QUuid();
    m_stationRefused = false;
}

QString CentralStore::Open(const QString& connection, bool mayCreate) {
    Close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)");
    const QString error = [&]() -> QString {
        QSqlDatabase db = m_connection.Add(QStringLiteral("QPSQL"));
        if (const QString e = Configure(db, ParseConnectionString(connection)); !e.isEmpty()) return e;
        if (!db.open()) return ErrorText(db.lastError());
        m_open = true;
        QSqlQuery q(db);
        // Times travel without a zone. (The server's language is its own: only a superuser may
        // change lc_messages, and every try of a station's login would leave an error in its log.)
        if (!q.exec(QStringLiteral("SET TIME ZONE 'UTC'"))) return ErrorText(q.lastError());
        return EnsureSchema(mayCreate);
    }();
    if (!error.isEmpty()) Close();
    return error;
}

bool CentralStore::Alive() {
    if (!m_open) return false;
    const QSqlDatabase db = m_connection.Db();
    if (!db.isOpen()) return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}

QString CentralStore::EnsureSchema(bool mayCreate) {
    QSqlDatabase db = m_connection.Db();
    QSqlQuery q(db);
    const auto readVersion = [&](int* version) -> QString {
        *version = 0;
        if (!q.exec(QStringLiteral("SELECT to_regclass('orvid_schema_version') IS NOT NULL")) || !q.next())
            return ErrorText(q.lastError());
        if (!q.value(0).toBool()) return {};
        if (!q.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM orvid_schema_version")) || !q.next())
            return ErrorText(q.lastError());
        *version = q.value(0).toInt();
        return {};
    };
    int version = 0;
    if (QString error = readVersion(&version); !error.isEmpty()) return error;
    if (version > CurrentSchemaVersion())
        return QStringLiteral("таблицы центрального хранилища созданы более новой версией программы "
                              "(версия %1, эта программа знает до %2)")
            .arg(version)
            .arg(CurrentSchemaVersion());
    if (version == CurrentSchemaVersion()) {
        m_version = version;
        return ReadCentre();
    }
    const QString missing =
        version == 0 ? QStringLiteral("в центральном хранилище нет таблиц")
                     : QStringLiteral("таблицы центрального хранилища старой версии %1").arg(version);
    const QString remedy = QStringLiteral(
        "; создайте их командой «orvid-figure --central-init» от имени владельца базы");
    if (!mayCreate) return missing + remedy;

    if (!db.transaction()) return ErrorText(db.lastError());
    const auto fail = [&](const QSqlError& error) {
        db.rollback();
        // 42501: the role may not create tables, as a station's own role should be.
        if (error.nativeErrorCode() == QLatin1String("42501"))
            return missing + QStringLiteral(", а у роли станции нет права их создать") + remedy;
        return QStringLiteral("создание таблиц центрального хранилища: ") + ErrorText(error);
    };
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:key)"));
    q.bindValue(QStringLiteral(":key"), SchemaLockKey);
    if (!q.exec()) return fail(q.lastError());
    if (QString error = readVersion(&version); !error.isEmpty()) {
        db.rollback();
        return error;
    }
    for (int step = version; step < CurrentSchemaVersion(); ++step) {
        for (const char* statement : SchemaSteps[static_cast<std::size_t>(step)])
            if (!q.exec(QString::fromLatin1(statement))) return fail(q.lastError());
        if (step + 1 == SummaryVersion && !q.exec(SummaryFromTasks())) return fail(q.lastError());
        q.prepare(QStringLiteral("INSERT INTO orvid_schema_version (version) VALUES (:version)"));
        q.bindValue(QStringLiteral(":version"), step + 1);
        if (!q.exec()) return fail(q.lastError());
    }
    if (!db.commit()) return fail(db.lastError());
    m_version = CurrentSchemaVersion();
    return ReadCentre();
}

QString CentralStore::ReadCentre() {
    QSqlQuery q(m_connection.Db());
    if (!q.exec(QString::fromLatin1(CentreIdentity))) return ErrorText(q.lastError());
    if (!q.next() || q.value(0).toString().isEmpty())
        return QStringLiteral("у центрального хранилища нет своего номера; создайте его командой "
                              "«orvid-figure --central-init» от имени владельца базы");
    m_centre = q.value(0).toString();
    return {};
}

QString CentralStore::Deliver(const QUuid& stationId, const QString& stationName,
                              const archive::ExamRecord& r, Delivered* outcome) {
    if (!m_open) return QStringLiteral("нет связи с центральным хранилищем");
    if (QString error = Register(stationId); !error.isEmpty()) return error;
    QSqlDatabase db = m_connection.Db();
    if (!db.transaction()) return ErrorText(db.lastError());
    const auto fail = [&](const QString& what, const QSqlQuery& query) {
        const QString text = what + QStringLiteral(": ") + ErrorText(query.lastError());
        db.rollback();
        return text;
    };

    const std::optional<exam::TestScore>& s = r.score;
    const QMetaType real = QMetaType::fromType<double>(), integer = QMetaType::fromType<int>();
    const auto bind = [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":station_id"), stationId.toString(QUuid::WithoutBraces));
        q.bindValue(QStringLiteral(":local_id"), r.id);
        q.bindValue(QStringLiteral(":station_name"), stationName);
        q.bindValue(QStringLiteral(":revision"), r.revision);
        q.bindValue(QStringLiteral(":code"), r.code);
        q.bindValue(QStringLiteral(":name"), r.name);
        q.bindValue(QStringLiteral(":identified_at"), WallTimeText(r.identifiedAt));
        q.bindValue(QStringLiteral(":instruction_seconds"), Maybe(r.instructionSeconds, real));
        q.bindValue(QStringLiteral(":end_time"),
                    r.endTime ? QVariant(WallTimeText(*r.endTime)) : QVariant(QMetaType::fromType<QString>()));
        q.bindValue(QStringLiteral(":status"), archive::StatusKey(r.status));
        q.bindValue(QStringLiteral(":current_task"), r.currentTask);
        q.bindValue(QStringLiteral(":correct"), s ? QVariant(s->Correct) : QVariant(integer));
        q.bindValue(QStringLiteral(":answered"), s ? QVariant(s->Answered) : QVariant(integer));
        q.bindValue(QStringLiteral(":mean_seconds"), s ? QVariant(s->MeanSeconds) : QVariant(real));
        q.bindValue(QStringLiteral(":sd_seconds"), s ? QVariant(s->SdSeconds) : QVariant(real));
        q.bindValue(QStringLiteral(":variation_percent"), s ? QVariant(s->VariationPercent) : QVariant(real));
        q.bindValue(QStringLiteral(":path_recorded"), r.pathRecorded);
        q.bindValue(QStringLiteral(":path_steps"), static_cast<int>(r.path.size()));
        q.bindValue(QStringLiteral(":report_lines"), static_cast<int>(r.report.size()));
        BindSummary(q, r.tasks);
    };
    QSqlQuery update(db), insert(db);
    update.prepare(QString::fromLatin1(UpdateExam).arg(QLatin1String(ExamColumns) + SummarySet()));
    insert.prepare(QString::fromLatin1(InsertExam).arg(SummaryColumns().join(QStringLiteral(", ")), SummaryValues()));
    const auto runUpdate = [&]() -> bool {
        bind(update);
        update.bindValue(QStringLiteral(":revision2"), r.revision);
        update.bindValue(QStringLiteral(":status2"), archive::StatusKey(r.status));
        return update.exec();
    };
    QSqlQuery* e = &update;
    if (!runUpdate()) return fail(QStringLiteral("запись обследования"), update);
    if (!update.next()) {
        bind(insert);
        if (!insert.exec()) return fail(QStringLiteral("запись обследования"), insert);
        e = &insert;
        // Another delivery of the same examination may have added it meanwhile.
        if (!insert.next()) {
            if (!runUpdate()) return fail(QStringLiteral("запись обследования"), update);
            update.next();
            e = &update;
        }
    }
    if (!e->isValid()) {
        // Nothing written: the centre holds this revision or a later one already, or the number
        // belongs to another examination of this station (its archive was started anew).
        QSqlQuery c(db);
        c.prepare(QStringLiteral("SELECT id FROM examination "
                                 "WHERE station_id = CAST(:station_id AS uuid) AND local_id = :local_id "
                                 "AND identified_at = CAST(:identified_at AS timestamp)"));
        c.bindValue(QStringLiteral(":station_id"), stationId.toString(QUuid::WithoutBraces));
        c.bindValue(QStringLiteral(":local_id"), r.id);
        c.bindValue(QStringLiteral(":identified_at"), WallTimeText(r.identifiedAt));
        if (!c.exec()) return fail(QStringLiteral("проверка обследования"), c);
        const bool same = c.next();
        db.rollback();
        if (!same)
            return QStringLiteral("под номером %1 этой станции центральное хранилище уже хранит "
                                  "другое обследование; оно не заменено")
                .arg(r.id);
        if (outcome) *outcome = Delivered::Unchanged;
        return {};
    }
    const qint64 id = e->value(0).toLongLong();

    QJsonArray tasks, path, report;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const exam::TaskResult& t = r.tasks[k];
        tasks.append(QJsonArray{k, t.Answer, Exact(t.Seconds), static_cast<int>(exam::AnswerKey[k]),
                                archive::TaskMark(k, t.Answer)});
    }
    for (std::size_t i = 0; i < r.path.size(); ++i) {
        const exam::PathStep& p = r.path[i];
        const bool answer = p.kind == exam::PathStep::Kind::Answer;
        path.append(QJsonArray{static_cast<qint64>(i), QString::number(p.ms),
                               answer ? QStringLiteral("answer") : QStringLiteral("move"), p.task,
                               answer ? QJsonValue(p.answer) : QJsonValue()});
    }
    for (qsizetype i = 0; i < r.report.size(); ++i) report.append(QJsonArray{i, r.report[i]});

    // The examination's row is locked by now: no other delivery of it runs between these.
    QSqlQuery child(db);
    for (const auto& [table, rows] : {std::pair{&TaskRows, &tasks}, std::pair{&PathRows, &path},
                                      std::pair{&ReportRows, &report}}) {
        if (rows->isEmpty()) continue;
        for (const char* statement : {table->update, table->insert}) {
            child.prepare(QString::fromLatin1(statement));
            child.bindValue(QStringLiteral(":id"), id);
            child.bindValue(QStringLiteral(":rows"), Json(*rows));
            if (!child.exec()) return fail(QStringLiteral("запись заданий"), child);
        }
    }
    if (!db.commit()) {
        const QString text = ErrorText(db.lastError());
        db.rollback();
        return text;
    }
    if (outcome) *outcome = Delivered::Stored;
    return {};
}

QString CentralStore::RefreshSummaries() {
    if (!m_open) return QStringLiteral("нет связи с центральным хранилищем");
    QSqlQuery q(m_connection.Db());
    if (!q.exec(SummaryFromTasks())) return ErrorText(q.lastError());
    return {};
}

QString CentralStore::Register(const QUuid& stationId) {
    if (stationId == m_registered && !m_registered.isNull()) return {};
    QSqlQuery q(m_connection.Db());
    q.prepare(QStringLiteral("SELECT orvid_register_station(CAST(:station AS uuid))"));
    q.bindValue(QStringLiteral(":station"), stationId.toString(QUuid::WithoutBraces));
    if (!q.exec() || !q.next()) return QStringLiteral("регистрация станции: ") + ErrorText(q.lastError());
    if (!q.value(0).toBool()) {
        m_stationRefused = true;
        return QStringLiteral("номер станции %1 в центральном хранилище закреплён за другим "
                              "пользователем; эта станция отправляет результаты только от имени "
                              "того пользователя, за которым её номер закреплён")
            .arg(stationId.toString(QUuid::WithoutBraces));
    }
    m_registered = stationId;
    return {};
}

QString CentralStore::ReadChildren(CentralExam& c, bool withReport) {
    QSqlDatabase db = m_connection.Db();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT task, answer, seconds FROM task_result WHERE examination_id = :id"));
    q.bindValue(QStringLiteral(":id"), c.record.id);
    if (!q.exec()) return ErrorText(q.lastError());
    while (q.next()) {
        const int k = q.value(0).toInt();
        if (k >= 1 && k <= exam::TaskCount)
            c.record.tasks[k] = exam::TaskResult{q.value(2).toDouble(), q.value(1).toInt()};
    }
    q.prepare(QStringLiteral(
        "SELECT ms, kind, task, answer FROM path_step WHERE examination_id = :id AND seq < "
        "(SELECT path_steps FROM examination WHERE id = :id2) ORDER BY seq"));
    q.bindValue(QStringLiteral(":id"), c.record.id);
    q.bindValue(QStringLiteral(":id2"), c.record.id);
    if (!q.exec()) return ErrorText(q.lastError());
    while (q.next()) {
        exam::PathStep p;
        p.ms = q.value(0).toLongLong();
        p.kind = q.value(1).toString() == QLatin1String("answer") ? exam::PathStep::Kind::Answer
                                                                  : exam::PathStep::Kind::Move;
        p.task = q.value(2).toInt();
        p.answer = q.value(3).toInt();
        c.record.path.push_back(p);
    }
    if (!withReport) return {};
    q.prepare(QStringLiteral(
        "SELECT text FROM report_line WHERE examination_id = :id AND line_no < "
        "(SELECT report_lines FROM examination WHERE id = :id2) ORDER BY line_no"));
    q.bindValue(QStringLiteral(":id"), c.record.id);
    q.bindValue(QStringLiteral(":id2"), c.record.id);
    if (!q.exec()) return ErrorText(q.lastError());
    while (q.next()) c.record.report << q.value(0).toString();
    return {};
}

QString CentralStore::Load(qint64 id, std::optional<CentralExam>& exam) {
    exam.reset();
    if (!m_open) return QStringLiteral("нет связи с центральным хранилищем");
    QSqlDatabase db = m_connection.Db();
    if (!db.transaction()) return ErrorText(db.lastError());
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    q.setForwardOnly(true);
    q.prepare(SelectExamText() + QStringLiteral(" WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    QString error;
    if (!q.exec()) {
        error = ErrorText(q.lastError());
    } else if (q.next()) {
        exam = ExamFromRow(q);
        error = ReadChildren(*exam, true);
    }
    db.rollback();
    if (!error.isEmpty()) exam.reset();
    return error;
}

QString CentralStore::ForEach(const std::function<void(const CentralExam&)>& visit, bool withReport) {
    if (!m_open) return QStringLiteral("нет связи с центральным хранилищем");
    QSqlDatabase db = m_connection.Db();
    if (!db.transaction()) return ErrorText(db.lastError());
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    q.setForwardOnly(true);
    std::vector<CentralExam> exams;
    const auto read = [&]() -> QString {
        std::unordered_map<qint64, std::size_t> index;
        if (!q.exec(SelectExamText() + QStringLiteral(" ORDER BY identified_at, id")))
            return ErrorText(q.lastError());
        while (q.next()) {
            index.emplace(q.value(0).toLongLong(), exams.size());
            exams.push_back(ExamFromRow(q));
        }
        if (!q.exec(QStringLiteral("SELECT examination_id, task, answer, seconds FROM task_result")))
            return ErrorText(q.lastError());
        while (q.next()) {
            const auto found = index.find(q.value(0).toLongLong());
            const int k = q.value(1).toInt();
            if (found == index.end() || k < 1 || k > exam::TaskCount) continue;
            exams[found->second].record.tasks[k] = exam::TaskResult{q.value(3).toDouble(), q.value(2).toInt()};
        }
        if (withReport) {
            if (!q.exec(QStringLiteral(
                    "SELECT l.examination_id, l.text FROM report_line l JOIN examination e ON "
                    "e.id = l.examination_id WHERE l.line_no < e.report_lines "
                    "ORDER BY l.examination_id, l.line_no")))
                return ErrorText(q.lastError());
            while (q.next()) {
                const auto found = index.find(q.value(0).toLongLong());
                if (found != index.end()) exams[found->second].record.report << q.value(1).toString();
            }
        }
        return {};
    };
    const QString error = read();
    db.rollback();
    // Visited after the snapshot is let go, so that a visit may read further.
    if (error.isEmpty())
        for (const CentralExam& c : exams) visit(c);
    return error;
}

QString ReadCentralExaminations(const QString& connection, std::vector<CentralExam>& exams,
                                bool withReport) {
    exams.clear();
    CentralStore store;
    if (QString error = store.Open(connection, false); !error.isEmpty()) return error;
    return store.ForEach([&](const CentralExam& c) { exams.push_back(c); }, withReport);
}

}  // namespace central
