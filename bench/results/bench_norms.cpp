// What the norms and the analysis of the tasks cost:
//   - over 10 000 examinations of a station's archive: reading the archive for them, and the
//     statistics of the whole list and of a narrowed one (the work of a keystroke);
//   - over 100 000 examinations of a centre, counted by the server's aggregate queries (only when
//     started by run.sh, which gives the benchmark a PostgreSQL server of its own).
//   bench_norms [examinations [centre's examinations]]   examinations 0: the centre only
//   bench_norms --write-archive FILE [examinations]   only writes a realistic archive
// The examinations are drawn so that the tasks differ in difficulty (later tasks harder, abler
// examinees right more often), a few are interrupted and some examinees come back for a retest.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

#include <unistd.h>
#include <random>
#include <vector>

#include "exam/norms.h"
#include "exam/report.h"
#include "exam/scoring.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralstats.h"
#include "station/central/centralstore.h"
#include "station/central/connection.h"
#include "station/results/normsource.h"

namespace {

const char* const Surnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов",
                                "Васильев", "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов",
                                "Волкова", "Алексеева", "Лебедева", "Семёнова", "Егорова", "Павлова"};

class Regional final : public exam::RegionalSettings {
public:
    std::string ShortDate(const exam::LocalDateTime& t) const override {
        return QStringLiteral("%1.%2.%3").arg(t.day, 2, 10, QChar(u'0')).arg(t.month, 2, 10, QChar(u'0')).arg(t.year).toStdString();
    }
    std::string LongTime(const exam::LocalDateTime& t) const override {
        return QStringLiteral("%1:%2:%3")
            .arg(t.hour, 2, 10, QChar(u'0'))
            .arg(t.minute, 2, 10, QChar(u'0'))
            .arg(t.second, 2, 10, QChar(u'0'))
            .toStdString();
    }
    std::string DecimalSeparator() const override { return ","; }
};

exam::LocalDateTime Local(const QDateTime& t) {
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second(), 0};
}

// Difficulty of task k on the ability scale: the first tasks easy, the last hard.
double Difficulty(int k) { return -2.2 + 4.2 * (k - 1) / 19.0; }

// Writes `count` examinations, dated from 01.09.2026 on, a few a day.
QString WriteArchive(const QString& path, int count, unsigned seed) {
    archive::ResultsDatabase db;
    if (QString error = db.Open(path); !error.isEmpty()) return error;
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    const Regional regional;
    std::vector<std::pair<QString, QString>> seen;  // code and name of earlier examinees
    const QDate start(2026, 9, 1);
    const int perDay = std::max(1, count / 100);
    for (int n = 0; n < count; ++n) {
        archive::ExamRecord r;
        // About one examinee in fifteen comes back for a retest.
        if (!seen.empty() && uniform(random) < 1.0 / 15) {
            const auto& back = seen[static_cast<std::size_t>(uniform(random) * static_cast<double>(seen.size()))];
            r.code = back.first;
            r.name = back.second;
        } else {
            r.code = QStringLiteral("%1-%2").arg(QChar(u'А' + n % 30)).arg(n + 1, 4, 10, QChar(u'0'));
            r.name = QStringLiteral("%1 %2.%3.")
                         .arg(QString::fromUtf8(Surnames[n % 18]))
                         .arg(QChar(u'А' + (n * 7) % 29))
                         .arg(QChar(u'А' + (n / 3) % 29));
            seen.emplace_back(r.code, r.name);
        }
        r.identifiedAt = archive::WallTime(start.addDays(n / perDay), QTime(9 + n % 8, (n * 13) % 60, (n * 7) % 60));
        r.instructionSeconds = 90 + 60 * uniform(random);
        const double ability = normal(random);
        const double pace = std::exp(0.3 * normal(random));  // slower examinees reach fewer tasks
        double clock = 0;
        r.pathRecorded = true;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            r.currentTask = k;
            if (k > 1) r.path.push_back({exam::PathStep::Kind::Move, static_cast<std::int64_t>(clock * 1000), k, 0});
            const double b = Difficulty(k);
            const double seconds = 10 * pace * std::exp(0.25 * (b + 2) + 0.35 * normal(random));
            exam::TaskResult& t = r.tasks[static_cast<std::size_t>(k)];
            if (clock + seconds > 420) {  // the time-out on this task
                t.Seconds = std::round(std::max(0.0, 420 - clock) * 1000) / 1000;
                break;
            }
            clock += seconds;
            t.Seconds = std::round(seconds * 1000) / 1000;
            const auto answeredAt = static_cast<std::int64_t>(clock * 1000) - 300;
            const double right = 0.2 + 0.8 / (1 + std::exp(-1.7 * (ability - b)));  // a fifth guess right
            const int key = exam::AnswerKey[static_cast<std::size_t>(k)];
            if (uniform(random) < right)
                t.Answer = key;
            else if (uniform(random) < 0.15)
                t.Answer = exam::NoAnswer;  // skipped
            else
                t.Answer = (key + 1 + static_cast<int>(uniform(random) * 4)) % 5 + 1;
            if (t.Answer != exam::NoAnswer) r.path.push_back({exam::PathStep::Kind::Answer, answeredAt, k, t.Answer});
        }
        const bool interrupted = uniform(random) < 0.03;
        r.status = interrupted ? archive::ExamStatus::Interrupted : archive::ExamStatus::Complete;
        if (!interrupted) {
            const exam::TestScore score = exam::ScoreAnswers(r.tasks);
            r.score = score;
            r.endTime = r.identifiedAt.addSecs(static_cast<qint64>(*r.instructionSeconds) + 420);
            exam::ReportLines lines;
            exam::WriteReportHeader(lines, regional, r.code.toStdString(), r.name.toStdString(), Local(r.identifiedAt));
            exam::WriteInstructionTime(lines, regional, *r.instructionSeconds);
            exam::WriteEndTime(lines, regional, Local(*r.endTime));
            exam::WriteResultBlock(lines, regional, score, r.tasks);
            for (const std::string& line : lines) r.report << QString::fromStdString(line);
        }
        if (QString error = db.Insert(r); !error.isEmpty()) return error;
    }
    return {};
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

template <typename Work>
std::pair<double, double> MedianWorst(int rounds, Work work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(Ms(t));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

QString Env(const char* name) { return qEnvironmentVariable(name); }

// Processor time of this program in ms: on a machine shared with other work the wall-clock
// figures grow with the load, this one much less.
double CpuMs() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// Processor time of the PostgreSQL server's finished backends in ms (what its postmaster has
// reaped), or none where it cannot be read: the server's own cost of a query, which a loaded
// machine stretches much less than the wall clock.
std::optional<double> ServerCpuMs() {
    QFile pidFile(Env("ORVID_PG_DATA") + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray pid = pidFile.readLine().trimmed();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.readAll();
    // The fields after the command's name in brackets: cutime and cstime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15) return std::nullopt;
    const double ticks = static_cast<double>(fields[13].toLongLong() + fields[14].toLongLong());
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool MeasureLocal(int count, QTextStream& out);
int MeasureCentre(int centreCount, QTextStream& out);

// The centre's examinations made on the server itself: a row per examination and one per task,
// drawn by the same model as the archive's.
QString FillCentre(const QString& connection, int count) {
    central::CentralStore store;
    if (QString error = store.Open(connection, true); !error.isEmpty()) return error;
    store.Close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fill"));
    if (QString error = central::Configure(db, central::ParseConnectionString(connection)); !error.isEmpty()) return error;
    if (!db.open()) return db.lastError().text();
    QSqlQuery q(db);
    const QString statements[] = {
        QStringLiteral(
            "INSERT INTO examination (station_id, local_id, station_name, revision, code, name, identified_at, "
            "status, current_task, answered, path_recorded, path_steps, report_lines) "
            "SELECT CAST(md5('station' || (g % 20)) AS uuid), g, 'Кабинет ' || (g % 20 + 1), 1, "
            "'К-' || (g % %1), 'Испытуемый ' || g, timestamp '2024-01-01' + g * interval '13 minutes', "
            "CASE WHEN g % 33 = 0 THEN 'interrupted' ELSE 'complete' END, 20, 0, false, 0, 0 "
            "FROM generate_series(1, %2) g")
            .arg(count - count / 12)
            .arg(count),
        QStringLiteral(
            "INSERT INTO task_result (examination_id, task, answer, seconds, answer_key, mark) "
            "SELECT e.id, k, CASE WHEN random() < 0.2 + 0.8 / (1 + exp(-1.7 * (a.ability - (-2.2 + 4.2 * (k - 1) / 19.0)))) "
            "THEN key.v[k] WHEN random() < 0.15 THEN -1 ELSE key.v[k] % 5 + 1 END, "
            "round(CAST(10 * exp(0.25 * (-2.2 + 4.2 * (k - 1) / 19.0 + 2) + 0.35 * (random() - 0.5)) AS numeric), 3), "
            "key.v[k], '' "
            "FROM examination e CROSS JOIN generate_series(1, 20) k "
            "CROSS JOIN (SELECT CAST('{2,4,3,3,5,4,5,1,1,2,5,2,5,2,3,1,4,4,5,3}' AS int[]) AS v) key "
            "CROSS JOIN LATERAL (SELECT 3 * (((e.id * 7919) % 1000) / 1000.0 - 0.5) AS ability) a"),
        QStringLiteral("UPDATE examination e SET correct = s.right FROM (SELECT examination_id, "
                       "count(*) FILTER (WHERE answer = answer_key) AS right FROM task_result GROUP BY "
                       "examination_id) s WHERE s.examination_id = e.id AND e.status = 'complete'"),
    };
    for (const QString& statement : statements)
        if (!q.exec(statement)) return q.lastError().text();
    return {};
}

// The summaries of the examinations made on the server, from their task rows, as the upgrade of
// an older centre's tables makes them; then the planner's statistics.
QString Summarize(const QString& connection) {
    central::CentralStore store;
    if (QString error = store.Open(connection, false); !error.isEmpty()) return error;
    if (QString error = store.RefreshSummaries(); !error.isEmpty()) return error;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("fill")));
    if (!q.exec(QStringLiteral("ANALYZE"))) return q.lastError().text();
    return {};
}

// A vacuum, as the server's autovacuum does some time after the upgrade: the rows the summaries
// replaced go, and the index's pages are marked visible.
QString Vacuum() {
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("fill")));
    if (!q.exec(QStringLiteral("VACUUM ANALYZE"))) return q.lastError().text();
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--write-archive")) {
        const int count = args.size() > 3 ? std::max(1, args[3].toInt()) : 300;
        if (QFileInfo::exists(args[2])) {
            out << args[2] << " exists already\n";
            return 1;
        }
        if (QString error = WriteArchive(args[2], count, 2026); !error.isEmpty()) {
            out << "archive: " << error << "\n";
            return 1;
        }
        out << "wrote " << count << " examinations to " << args[2] << "\n";
        return 0;
    }
    // 0: the centre only.
    const int count = args.size() > 1 ? std::max(0, args[1].toInt()) : 10000;
    if (count > 0 && !MeasureLocal(count, out)) return 1;
    return MeasureCentre(args.size() > 2 ? std::max(1, args[2].toInt()) : 100000, out);
}

namespace {

bool MeasureLocal(int count, QTextStream& out) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.sqlite"));
    QElapsedTimer fill;
    fill.start();
    if (QString error = WriteArchive(path, count, 7); !error.isEmpty()) {
        out << "archive: " << error << "\n";
        return false;
    }
    out << "archive of " << count << " examinations written in " << Ms(fill) << " ms\n";

    std::vector<results::GroupExam> exams;
    const auto [readMedian, readWorst] = MedianWorst(5, [&] { results::ReadGroupExams(path, exams); });
    out << "reading them with their tasks and the retests marked: median " << readMedian << " ms, worst "
        << readWorst << " ms\n";
    const results::LocalGroup group(exams);
    std::vector<qint64> all, narrowed;
    for (const results::GroupExam& e : exams) {
        all.push_back(e.id);
        if (e.identifiedAt.date().month() == 10) narrowed.push_back(e.id);
    }
    exam::GroupStatistics statistics;
    double cpu = CpuMs();
    const auto [allMedian, allWorst] = MedianWorst(21, [&] { statistics = exam::Analyse(group.Count(all)); });
    out << "statistics of all " << count << " (" << statistics.examinees << " in the group, KR-20 "
        << statistics.kr20.value_or(0) << "): median " << allMedian << " ms, worst " << allWorst
        << " ms (goal < 50 ms); processor time mean " << (CpuMs() - cpu) / 21 << " ms\n";
    cpu = CpuMs();
    const auto [someMedian, someWorst] = MedianWorst(21, [&] { statistics = exam::Analyse(group.Count(narrowed)); });
    out << "statistics of a narrowed list (" << narrowed.size() << " shown, " << statistics.examinees
        << " in the group): median " << someMedian << " ms, worst " << someWorst << " ms; processor time mean "
        << (CpuMs() - cpu) / 21 << " ms\n";
    out.flush();
    return true;
}

int MeasureCentre(int centreCount, QTextStream& out) {
    if (Env("ORVID_PG_BIN").isEmpty()) {
        out << "centre: not measured (start with run.sh for a PostgreSQL server of its own)\n";
        return 0;
    }
    const QString connection = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3")
                                   .arg(Env("ORVID_PG_HOST"), Env("ORVID_PG_PORT"), Env("ORVID_PG_ADMIN"));
    QElapsedTimer centreFill;
    centreFill.start();
    if (QString error = FillCentre(connection, centreCount); !error.isEmpty()) {
        out << "centre: " << error << "\n";
        return 1;
    }
    out << "centre of " << centreCount << " examinations (20 stations) made in " << Ms(centreFill) << " ms\n";
    QElapsedTimer summaries;
    summaries.start();
    if (QString error = Summarize(connection); !error.isEmpty()) {
        out << "centre's summaries: " << error << "\n";
        return 1;
    }
    out << "their summaries made from the task rows (as an upgrade of the tables does) in " << Ms(summaries)
        << " ms\n";
    out.flush();
    QString error;
    const auto measure = [&](const char* when) {
        central::CentralGroup read;
        const std::optional<double> cpu = ServerCpuMs();
        const auto [wholeMedian, wholeWorst] =
            MedianWorst(5, [&] { error = central::ReadCentralGroup(connection, {}, read); });
        if (!error.isEmpty()) return;
        // The postmaster reaps the last reader's backend a moment after it is let go.
        QThread::msleep(300);
        const std::optional<double> cpuAfter = ServerCpuMs();
        const exam::GroupStatistics statistics = exam::Analyse(read.counts);
        out << "centre's aggregate of all, " << when << " (" << read.counts.examinees << " in the group, "
            << read.retests << " retests left out, KR-20 " << statistics.kr20.value_or(0) << "): median "
            << wholeMedian << " ms, worst " << wholeWorst << " ms (goal < 1000 ms)";
        if (cpu && cpuAfter) out << "; server's processor time mean " << (*cpuAfter - *cpu) / 5 << " ms";
        out << "\n";
        const auto [dateMedian, dateWorst] = MedianWorst(
            5, [&] { error = central::ReadCentralGroup(connection, {QDate(2024, 6, 1), QDate(2024, 9, 1), {}}, read); });
        if (!error.isEmpty()) return;
        out << "centre's aggregate narrowed to three months (" << read.counts.examinees << " in the group, "
            << read.retests << " retests): median " << dateMedian << " ms, worst " << dateWorst << " ms\n";
        const auto [textMedian, textWorst] = MedianWorst(
            5, [&] { error = central::ReadCentralGroup(connection, {QDate(2024, 6, 1), QDate(2025, 6, 1), QStringLiteral("кабинет 1")}, read); });
        if (!error.isEmpty()) return;
        out << "centre's aggregate narrowed by dates and a station's name (" << read.counts.examinees
            << " in the group): median " << textMedian << " ms, worst " << textWorst << " ms\n";
        const auto [searchMedian, searchWorst] =
            MedianWorst(5, [&] { error = central::ReadCentralGroup(connection, {{}, {}, QStringLiteral("к-12")}, read); });
        if (!error.isEmpty()) return;
        out << "centre's aggregate narrowed by a code's beginning over all dates (" << read.counts.examinees
            << " in the group): median " << searchMedian << " ms, worst " << searchWorst << " ms\n";
        out.flush();
    };
    measure("right after the upgrade");
    if (error.isEmpty()) {
        if (error = Vacuum(); error.isEmpty()) measure("after a vacuum");
    }
    if (!error.isEmpty()) out << "centre: " << error << "\n";
    return error.isEmpty() ? 0 : 1;
}

}  // namespace
