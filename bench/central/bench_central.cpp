// Twenty stations, each with an archive of 500 finished examinations, deliver to one PostgreSQL
// server at once (each station a delivery of its own, with its own connections, as in the
// program). Prints the examinations per second; then stops the server, lets every station record
// more examinations, counts the logins the twenty stations start against the server while it is
// down (the load they make on it and its host), starts the server again and prints how long it
// takes until everything has arrived. Expects the server that with_postgres.sh starts (ORVID_PG_*
// and PGPASSFILE).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "exam/constants.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralstore.h"
#include "station/central/delivery.h"

namespace {

// An unset variable gives an empty string, which main uses to tell whether the script has prepared
// the environment.
QString Env(const char* name) { return qEnvironmentVariable(name); }

// Runs pg_ctl on the test server with the given action, waits up to two minutes and gives true
// only for exit code 0. ORVID_PG_RUNAS may hold a command to run it through: its words go in front
// and the first one becomes the program. The -w makes pg_ctl itself wait until the server has
// started or stopped, which the timings in main rely on.
bool PgCtl(const QStringList& action) {
    // Skipping empty parts matters when the variable is empty: the list then starts with pg_ctl
    // and not with an empty program name.
    QStringList command = Env("ORVID_PG_RUNAS").split(u' ', Qt::SkipEmptyParts);
    command << Env("ORVID_PG_BIN") + QStringLiteral("/pg_ctl") << QStringLiteral("-D") << Env("ORVID_PG_DATA")
            << QStringLiteral("-l") << Env("ORVID_PG_DATA") + QStringLiteral("/server.log")
            << QStringLiteral("-w") << action;
    const QString program = command.takeFirst();
    QProcess p;
    p.start(program, command);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// Connects to the postgres database, because the bench's own does not exist before the first call.
// The -X keeps a user's psqlrc from changing the run.
bool Psql(const QString& sql) {
    QProcess p;
    p.start(Env("ORVID_PG_BIN") + QStringLiteral("/psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), Env("ORVID_PG_HOST"),
             QStringLiteral("-p"), Env("ORVID_PG_PORT"), QStringLiteral("-U"), Env("ORVID_PG_ADMIN"),
             QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-c"), sql});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Builds the same examination for the same station and number. Twenty fall on a day, ten minutes
// apart from 9:00: number 45 is on 3 May at 9:50. The code holds both numbers, so no two
// examinations of a run share one.
archive::ExamRecord Examination(int station, int n) {
    archive::ExamRecord r;
    r.code = QStringLiteral("S%1-%2").arg(station).arg(n);
    r.name = QStringLiteral("Испытуемый %1").arg(n);
    r.identifiedAt = archive::WallTime(QDate(2026, 5, 1).addDays(n / 20), QTime(9, 0).addSecs(n % 20 * 600));
    r.instructionSeconds = 95.5;
    r.endTime = r.identifiedAt.addSecs(600);
    r.status = archive::ExamStatus::Complete;
    r.currentTask = 20;
    r.score = exam::TestScore{11, 17, 12.5, 4.25, 34.0};
    r.pathRecorded = true;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        // The answer is computed the same way here and in the path step below, so the table and
        // the path agree: task 3 of examination 4 gets 1 + 7 % 5 = 3 in both.
        r.tasks[k] = exam::TaskResult{10.0 + k, 1 + (k + n) % 5};
        r.path.push_back({exam::PathStep::Kind::Answer, 10000 * k, k, 1 + (k + n) % 5});
        r.path.push_back({exam::PathStep::Kind::Move, 10000 * k + 500, k % 20 + 1, 0});
    }
    for (int line = 1; line <= 32; ++line) r.report << QStringLiteral("Строка отчёта %1").arg(line);
    return r;
}

// Adds the examinations numbered from `from` up to, but not including, `from + count`, through a
// database object of its own that is gone on return. Stops at the first failure and leaves the
// rows already written.
bool Record(const QString& path, int station, int from, int count) {
    archive::ResultsDatabase db;
    if (!db.Open(path).isEmpty()) return false;
    for (int n = from; n < from + count; ++n) {
        archive::ExamRecord r = Examination(station, n);
        if (!db.Insert(r).isEmpty()) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    constexpr int Stations = 20, Examinations = 500, WhileAway = 25;
    constexpr int AwaySeconds = 30;
    // Exit code 2 tells a wrong way of starting from a failed measurement, which gives 1.
    if (Env("ORVID_PG_BIN").isEmpty()) {
        std::fprintf(stderr, "run through bench/central/run.sh\n");
        return 2;
    }
    // Fails if the database is already there, so each run needs a server without it.
    if (!Psql(QStringLiteral("CREATE DATABASE bench"))) return 1;
    const QString connection = QStringLiteral("host=%1 port=%2 dbname=bench user=%3")
                                   .arg(Env("ORVID_PG_HOST"), Env("ORVID_PG_PORT"), Env("ORVID_PG_ADMIN"));
    {
        // Opened once alone, so that an unusable server or connection string ends the run with its
        // message before any archive is filled.
        central::CentralStore store;
        if (const QString e = store.Open(connection); !e.isEmpty()) {
            std::fprintf(stderr, "%s\n", e.toLocal8Bit().constData());
            return 1;
        }
    }

    // Declared before the deliveries, so on every early return they are destroyed first and the
    // archives they read are removed after them.
    QTemporaryDir dir;
    std::vector<QString> archives;
    for (int s = 0; s < Stations; ++s) {
        archives.push_back(dir.filePath(QStringLiteral("station%1.sqlite").arg(s)));
        if (!Record(archives.back(), s, 0, Examinations)) return 1;
    }

    std::vector<std::unique_ptr<central::Delivery>> stations;
    QElapsedTimer timer;
    // The archives are already full, so filling them is not counted. Creating the deliveries is,
    // together with their first logins.
    timer.start();
    for (int s = 0; s < Stations; ++s) {
        central::CentralConfig config;
        config.connection = connection;
        config.stationId = QUuid::createUuid();
        config.stationName = QStringLiteral("station %1").arg(s);
        stations.push_back(std::make_unique<central::Delivery>(config, archives[static_cast<std::size_t>(s)]));
    }
    // Waiting for one station after another still measures them all together, since the rest go on
    // delivering meanwhile; the loop ends with the slowest. The 30 minutes apply to each wait, not
    // to the whole loop.
    for (auto& d : stations)
        if (!d->WaitUntilDelivered(std::chrono::minutes(30))) {
            std::fprintf(stderr, "not everything arrived: %s\n", d->Snapshot().lastError.toLocal8Bit().constData());
            return 1;
        }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("%d stations x %d examinations delivered in %.1f s: %.0f examinations per second\n",
                Stations, Examinations, seconds, Stations * Examinations / seconds);

    // The server goes away; every station goes on recording.
    if (!PgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")})) return 1;
    // The numbers continue at 500 and run to 524, so nothing repeats the first batch. Each station
    // is notified only after its new rows are in the archive.
    for (int s = 0; s < Stations; ++s) {
        if (!Record(archives[static_cast<std::size_t>(s)], s, Examinations, WhileAway)) return 1;
        stations[static_cast<std::size_t>(s)]->Notify();
    }
    // The attempts add up over a delivery's whole life, the first logins included, so only the
    // difference of two sums tells what happened in between.
    const auto logins = [&] {
        int sum = 0;
        for (auto& d : stations) sum += d->Snapshot().attempts;
        return sum;
    };
    const int loginsBefore = logins();
    QElapsedTimer away;
    away.start();
    // The main thread sleeps and runs no event loop, so the logins counted here are started
    // without its help.
    QThread::sleep(AwaySeconds);
    const int loginsAway = logins() - loginsBefore;
    // The rate is worked out from the measured time, not from the nominal 30 s.
    const double awaySeconds = static_cast<double>(away.nsecsElapsed()) / 1e9;
    if (!PgCtl({QStringLiteral("start")})) return 1;
    // Restarted only after pg_ctl has reported the server up, so the server's own start is not
    // part of the catching up.
    timer.restart();
    for (auto& d : stations)
        if (!d->WaitUntilDelivered(std::chrono::minutes(10))) return 1;
    // The stations were created without options of their own; this object serves only to print the
    // default retry delays.
    const central::DeliveryOptions defaults;
    std::printf("server down %.1f s: %d stations started %d logins, %.1f a second (retry delay %lld ms doubling up "
                "to %lld ms)\n",
                awaySeconds, Stations, loginsAway, loginsAway / awaySeconds,
                static_cast<long long>(defaults.firstRetry.count()), static_cast<long long>(defaults.lastRetry.count()));
    std::printf("%d examinations recorded meanwhile: all arrived %.1f s after the server was back\n",
                Stations * WhileAway, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    // Ends the deliveries while the application object and the archives' directory still exist.
    stations.clear();
    return 0;
}
