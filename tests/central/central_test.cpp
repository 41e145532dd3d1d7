// Delivery of a station's examinations to a real PostgreSQL server started for the suite, and
// reading them back: through the station's own wiring in separate processes, the program's
// command-line modes and the library's store.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

#include "central_fixture.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralstore.h"

using namespace centraltest;

namespace {

// Asks the station process to wait for its delivery and returns its one-line reply, compared with
// "delivered" or "waiting" by the tests. The limit on the reply is 30 seconds longer than the wait
// asked for, so the station can answer "waiting" before Send gives up: a wait of 30 seconds allows
// 60000 ms for the reply.
QString Waited(Station& station, int seconds = 30) {
    return station.Send(QStringLiteral("wait %1").arg(seconds), (seconds + 30) * 1000);
}

// Reads the station's own archive from its file, read-only, in the order ForEach gives. A failed
// open or read marks the test as failed but still returns what was collected, so a caller sees a
// short list and not a crash.
std::vector<archive::ExamRecord> LocalRecords(const Station& station) {
    archive::ResultsDatabase db;
    std::vector<archive::ExamRecord> records;
    EXPECT_EQ(db.Open(station.ArchivePath(), archive::ResultsDatabase::Mode::ReadOnly), QString());
    EXPECT_EQ(db.ForEach([&](const archive::ExamRecord& r) { records.push_back(r); }), QString());
    return records;
}

// What a results window gets for "all stations", completed by the path each one's Load gives.
std::vector<central::CentralExam> CentralRecords(const QString& database) {
    const QString connection = Server::Get().Connection(database, Server::Get().admin);
    std::vector<central::CentralExam> listed;
    // The examinations are read twice, once as a list and once one by one through Load. The two
    // ways must agree on report, tasks and station name before the fuller record is returned.
    EXPECT_EQ(central::ReadCentralExaminations(connection, listed, true), QString());
    central::CentralStore store;
    EXPECT_EQ(store.Open(connection, false), QString());
    std::vector<central::CentralExam> exams;
    for (const central::CentralExam& c : listed) {
        std::optional<central::CentralExam> full;
        EXPECT_EQ(store.Load(c.record.id, full), QString());
        // An examination that Load does not give is left out of the result, so callers that
        // compare sizes see it missing. The check also keeps the optional from being dereferenced
        // while empty.
        if (!full) continue;
        EXPECT_EQ(full->record.report, c.record.report);
        EXPECT_EQ(full->record.tasks, c.record.tasks);
        EXPECT_EQ(full->stationName, c.stationName);
        exams.push_back(*full);
    }
    return exams;
}

// Every examination of the station is in the centre once, as the station's archive holds it.
void ExpectCentreHolds(const Station& station, const QString& stationName, const QString& database) {
    // Meant to be called once the station has delivered and quit, so that neither side changes
    // during the comparison. Being a void function, it may use ASSERT, which returns from here and
    // lets the calling test go on.
    const auto local = LocalRecords(station);
    std::vector<central::CentralExam> central;
    for (const central::CentralExam& c : CentralRecords(database))
        if (c.stationName == stationName) central.push_back(c);
    // The sizes must match before the loop, which takes the centre's record by the station's
    // index. An examination stored twice or lost already shows here.
    ASSERT_EQ(central.size(), local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        const archive::ExamRecord& l = local[i];
        const archive::ExamRecord& c = central[i].record;
        SCOPED_TRACE(l.id);
        // The two lists are paired by position, so both have to come in the same order; this
        // comparison shows a wrong pairing. The station's number is in localId, while record.id on
        // the centre's side is the number the centre gave.
        EXPECT_EQ(central[i].localId, l.id);
        EXPECT_EQ(c.code, l.code);
        EXPECT_EQ(c.name, l.name);
        EXPECT_EQ(c.identifiedAt, l.identifiedAt);
        EXPECT_EQ(c.instructionSeconds, l.instructionSeconds);
        EXPECT_EQ(c.endTime, l.endTime);
        EXPECT_EQ(c.status, l.status);
        EXPECT_EQ(c.currentTask, l.currentTask);
        EXPECT_EQ(c.score.has_value(), l.score.has_value());
        // Both sides need a score before either is dereferenced. An examination without one on
        // both sides passes, and a score on one side fails at the line above.
        if (c.score && l.score) {
            EXPECT_EQ(c.score->Correct, l.score->Correct);
            EXPECT_EQ(c.score->Answered, l.score->Answered);
        }
        EXPECT_EQ(c.tasks, l.tasks);
        EXPECT_EQ(c.path, l.path);
        EXPECT_EQ(c.pathRecorded, l.pathRecorded);
        EXPECT_EQ(c.report, l.report);
        EXPECT_EQ(c.revision, l.revision);
    }
}

int CentralCount(const QString& database) {
    return Server::Get().Psql(database, QStringLiteral("SELECT count(*) FROM examination")).toInt();
}

// Gives each test a database of its own on the one server that the suite shares. Tests may stop
// that server in the middle, so the state to restore afterwards is that it runs, not what it
// holds.
class CentralDelivery : public ::testing::Test {
protected:
    void SetUp() override { m_database = NewCentralDatabase(); }
    void TearDown() override {
        // A test that stopped the server leaves it running for the next one.
        bool ok = false;
        QProcess probe;
        probe.start(Server::Get().bin + QStringLiteral("/pg_isready"),
                    {QStringLiteral("-h"), Server::Get().host, QStringLiteral("-p"), Server::Get().port});
        // pg_isready exits with 0 when the server accepts connections. A probe that fails to
        // start, hangs for ten seconds or exits otherwise counts as a stopped server, and Start is
        // called.
        ok = probe.waitForFinished(10000) && probe.exitCode() == 0;
        if (!ok) Server::Get().Start();
    }

    // Makes a station with two connections to the test's database: its own login for delivering
    // and the reader's login for the reading modes. It is not launched yet, so a test can choose
    // the arguments or stop the server first.
    std::unique_ptr<Station> MakeStation(const QString& name, const char* login = Logins::StationA,
                                         QStringList passLines = {}) {
        const Server& s = Server::Get();
        // An empty list stands for the usual two password lines. A list that is given replaces
        // both, so a test that passes a wrong password for the station's login leaves the reader
        // without a line as well.
        if (passLines.isEmpty())
            passLines = {PassLine(QString::fromLatin1(login)), PassLine(QString::fromLatin1(Logins::Reader))};
        return std::make_unique<Station>(name, s.Connection(m_database, QString::fromLatin1(login)),
                                         s.Connection(m_database, QString::fromLatin1(Logins::Reader)),
                                         passLines);
    }

    QString m_database;
};

TEST_F(CentralDelivery, WholeExaminationArrivesAndReadsBack) {
    auto station = MakeStation(QStringLiteral("Кабинет 1"));
    station->Launch();
    station->Send(QStringLiteral("begin К-25"));
    station->Send(QStringLiteral("answer 1 2"));
    station->Send(QStringLiteral("answer 2 4"));
    // Task 1 is answered a second time on purpose: the result keeps one answer for it, but the
    // path has to keep the return to the task and both answers.
    station->Send(QStringLiteral("answer 1 3"));
    // The database is asked only after the station reports the delivery finished, since delivery
    // runs apart from the commands. Asking at once could find an earlier state of the row.
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    EXPECT_EQ(Server::Get().Psql(m_database, QStringLiteral("SELECT status FROM examination")),
              QStringLiteral("in progress"));
    station->Send(QStringLiteral("finish"));
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    ExpectCentreHolds(*station, QStringLiteral("Кабинет 1"), m_database);
    const auto exams = CentralRecords(m_database);
    ASSERT_EQ(exams.size(), 1u);
    EXPECT_EQ(exams[0].record.status, archive::ExamStatus::Complete);
    EXPECT_EQ(exams[0].record.report.size(), 32);
    // Answer 1, move to 2, answer 2, move back to 1, answer 1 again.
    EXPECT_EQ(exams[0].record.path.size(), 5u);
    EXPECT_TRUE(exams[0].record.pathRecorded);

    // The program's reading modes, through the reader's login.
    const Station::Run list = station->Program({QStringLiteral("--list"), QStringLiteral("--central")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("Станция"))) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("Кабинет 1")));
    EXPECT_TRUE(list.out.contains(QStringLiteral("К-25")));
    // With --central, --show takes the centre's number of the examination, not the number in the
    // station's archive, so the number is taken from the record read back from the centre.
    const QString id = QString::number(exams[0].record.id);
    const Station::Run show = station->Program({QStringLiteral("--show"), id, QStringLiteral("--central")});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.contains(QStringLiteral("строка отчёта 32")));
    EXPECT_TRUE(show.out.contains(QStringLiteral("Кабинет 1")));
    const QString csv = station->Home() + QStringLiteral("/centre.csv");
    const Station::Run exported =
        station->Program({QStringLiteral("--export-csv"), csv, QStringLiteral("--central")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the byte order mark are cut off before decoding, or the first heading
    // would start with an extra character. Lines end in CRLF, and skipping empty parts drops the
    // piece after the last one, so a heading and one examination give two lines.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The stations run in the C locale, which writes the station's Russian formats: semicolons.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Станция;№;"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Кабинет 1;%1;").arg(id))) << lines[1].toStdString();

    const Station::Run status = station->Program({QStringLiteral("--central-status")});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.contains(QStringLiteral("доступно (таблицы версии 4)"))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Ждут отправки: 0."))) << status.out.toStdString();
}

TEST_F(CentralDelivery, ServerDownFromTheStartGetsEverythingWhenItComes) {
    // Stopped only now because SetUp needed the running server to create the database. The station
    // therefore starts, records and answers commands without having met the centre once.
    Server::Get().Stop();
    auto station = MakeStation(QStringLiteral("PC-2"));
    station->Launch();
    station->Send(QStringLiteral("exams 3"));
    station->Send(QStringLiteral("begin LATE"));
    station->Send(QStringLiteral("answer 5 5"));
    EXPECT_EQ(Waited(*station, 2), QStringLiteral("waiting"));
    const Station::Run status = station->Program({QStringLiteral("--central-status")});
    // The exit code tells a script that the centre is not reachable, while the text still gives
    // the count and the oldest waiting examination from the station's own records.
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_TRUE(status.out.contains(QStringLiteral("Центральное хранилище: недоступно"))) << status.out.toStdString();
    // Three finished examinations and LATE, which is still under way, make four: an unfinished
    // examination waits for delivery like a finished one.
    EXPECT_TRUE(status.out.contains(QStringLiteral("Ждут отправки: 4."))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Самое старое из них: от "))) << status.out.toStdString();
    // Its date written as --list writes the same examination's.
    const QRegularExpressionMatch oldest =
        QRegularExpression(QStringLiteral("Самое старое из них: от (.+), ждёт")).match(status.out);
    // The match has to exist before its first group is used. The group is the text between "от"
    // and ", ждёт", that is, the date as the status prints it, and it is searched for unchanged in
    // the output of --list.
    ASSERT_TRUE(oldest.hasMatch()) << status.out.toStdString();
    const Station::Run list = station->Program({QStringLiteral("--list")});
    EXPECT_TRUE(list.out.contains(oldest.captured(1))) << oldest.captured(1).toStdString() << "\n" << list.out.toStdString();

    Server::Get().Start();
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    EXPECT_EQ(CentralCount(m_database), 4);
    ExpectCentreHolds(*station, QStringLiteral("PC-2"), m_database);
}

TEST_F(CentralDelivery, ServerStoppedInTheMiddleLosesNothingAndDuplicatesNothing) {
    auto station = MakeStation(QStringLiteral("PC-3"));
    station->Launch();
    station->Send(QStringLiteral("exams 2"));
    station->Send(QStringLiteral("begin MID"));
    station->Send(QStringLiteral("answer 1 1"));
    // The first answer of MID reaches the centre before the server stops. The rest of the
    // examination must later change that row and not add another.
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    Server::Get().Stop();
    // Tasks 2 to 20 are answered with k % 5 + 1, which stays within 1 to 5: task 2 gets 3, task 5
    // gets 1, task 20 gets 1. All of these changes are made while the server is away.
    for (int k = 2; k <= 20; ++k) station->Send(QStringLiteral("answer %1 %2").arg(k).arg(k % 5 + 1));
    station->Send(QStringLiteral("finish"));
    station->Send(QStringLiteral("exams 2"));
    EXPECT_EQ(Waited(*station, 1), QStringLiteral("waiting"));
    Server::Get().Start();
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    // Two examinations from before the stop, MID across it and two from the outage make five. A
    // second row for MID would make six.
    EXPECT_EQ(CentralCount(m_database), 5);
    ExpectCentreHolds(*station, QStringLiteral("PC-3"), m_database);
}

TEST_F(CentralDelivery, KilledBetweenTheCentresCommitAndTheAcknowledgementArrivesOnce) {
    // xmin is the PostgreSQL transaction that wrote the current version of the row. An UPDATE that
    // sets the same values still changes it, so comparing this text shows whether the row was
    // written again, not just whether its contents differ.
    const QString rows = QStringLiteral("SELECT id, xmin, revision, status, delivered_at FROM examination");
    // A finished examination waits for the server; the station dies right after the centre
    // committed it.
    Server::Get().Stop();
    auto station = MakeStation(QStringLiteral("PC-4"));
    // The option makes the station process die once the centre has committed, before the station
    // notes the delivery. With the server still stopped, the examination is recorded first and the
    // death comes at its delivery after Start.
    station->Launch({QStringLiteral("--die-after-commit")});
    station->Send(QStringLiteral("exams 1"));
    Server::Get().Start();
    ASSERT_TRUE(station->WaitKilled());
    EXPECT_EQ(CentralCount(m_database), 1);
    const QString before = Server::Get().Psql(m_database, rows);
    const Station::Run status = station->Program({QStringLiteral("--central-status")});
    // The centre has the examination, yet the station still counts it as waiting, because its own
    // note of the delivery was never made. This is the state from which the restart below has to
    // recover.
    EXPECT_TRUE(status.out.contains(QStringLiteral("Ждут отправки: 1."))) << status.out.toStdString();

    // After the restart it is sent again, and the centre's row stays as it was.
    station->Launch();
    // Launched without the option this time, so the repeated delivery can be acknowledged. The
    // centre recognises the examination and the station can then mark it delivered.
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    EXPECT_EQ(Server::Get().Psql(m_database, rows), before);
    ExpectCentreHolds(*station, QStringLiteral("PC-4"), m_database);
    EXPECT_TRUE(station->Program({QStringLiteral("--central-status")}).out.contains(QStringLiteral("Ждут отправки: 0.")));
}

TEST_F(CentralDelivery, KilledInTheMiddleOfAnExaminationArrivesOnceAsInterrupted) {
    auto station = MakeStation(QStringLiteral("PC-4b"));
    station->Launch({QStringLiteral("--die-after-commit")});
    // Beginning the examination is already a change to deliver, so the process dies with the
    // examination open in its archive and a row for it at the centre.
    station->Send(QStringLiteral("begin KILL"));
    ASSERT_TRUE(station->WaitKilled());
    EXPECT_EQ(CentralCount(m_database), 1);
    // The start-up check marks the examination interrupted; that change goes to the same row.
    station->Launch();
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    // The count is still one after the status changed: the station's interrupted revision is
    // matched to the row the killed process had delivered.
    EXPECT_EQ(CentralCount(m_database), 1);
    ExpectCentreHolds(*station, QStringLiteral("PC-4b"), m_database);
    EXPECT_EQ(CentralRecords(m_database)[0].record.status, archive::ExamStatus::Interrupted);
}

TEST_F(CentralDelivery, RestartWithTheCentreCurrentSendsNothing) {
    auto station = MakeStation(QStringLiteral("PC-5"));
    station->Launch();
    station->Send(QStringLiteral("exams 2"));
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    // Ordered by id so that the two texts can be compared directly. With xmin and delivered_at in
    // it, the text changes if the restarted station writes either row again, even with equal
    // contents.
    const QString rows = QStringLiteral("SELECT id, xmin, revision, delivered_at FROM examination ORDER BY id");
    const QString before = Server::Get().Psql(m_database, rows);
    station->Launch();
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    EXPECT_EQ(Server::Get().Psql(m_database, rows), before);
}

// A station pointed at a second centre and back: each centre gets everything the station holds,
// whatever the other one took meanwhile.
TEST_F(CentralDelivery, PointedAtAnotherCentreAndBackBothGetEverything) {
    const Server& s = Server::Get();
    const QString second = NewCentralDatabase();
    // Both connections are changed together, so that delivery and the reading modes speak to the
    // same centre. The station is not running at the calls below; the new settings apply from its
    // next start.
    const auto pointAt = [&](Station& station, const QString& database) {
        station.SetConnection(s.Connection(database, QString::fromLatin1(Logins::StationA)),
                              s.Connection(database, QString::fromLatin1(Logins::Reader)));
    };
    auto station = MakeStation(QStringLiteral("PC-7"));
    station->Launch();
    station->Send(QStringLiteral("exams 2"));
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    EXPECT_EQ(CentralCount(m_database), 2);

    pointAt(*station, second);
    const Station::Run before = station->Program({QStringLiteral("--central-status")});
    // The two examinations already delivered to the first centre wait again, because the second
    // centre has none of them. What has been delivered is therefore counted per centre and not
    // once for the station.
    EXPECT_TRUE(before.out.contains(QStringLiteral("Ждут отправки: 2."))) << before.out.toStdString();
    station->Launch();
    station->Send(QStringLiteral("exams 1"));
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    // The two older examinations and the one just recorded. The first centre still has two, which
    // is what the count of one waiting there relies on after the station is pointed back.
    EXPECT_EQ(CentralCount(second), 3);

    pointAt(*station, m_database);
    const Station::Run back = station->Program({QStringLiteral("--central-status")});
    EXPECT_TRUE(back.out.contains(QStringLiteral("Ждут отправки: 1."))) << back.out.toStdString();
    station->Launch();
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    EXPECT_EQ(CentralCount(m_database), 3);
    ExpectCentreHolds(*station, QStringLiteral("PC-7"), m_database);
    ExpectCentreHolds(*station, QStringLiteral("PC-7"), second);
    EXPECT_TRUE(station->Program({QStringLiteral("--central-status")}).out.contains(QStringLiteral("Ждут отправки: 0.")));
    // With the server away, what waits is counted against the centre last met.
    station->Launch();
    station->Send(QStringLiteral("exams 1"));
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    station->Quit();
    pointAt(*station, second);
    // The server stops before the status is asked, so the count can come only from what the
    // station noted earlier. Its archive holds four examinations by now and the second centre
    // received three of them, which leaves one.
    Server::Get().Stop();
    const Station::Run away = station->Program({QStringLiteral("--central-status")});
    EXPECT_TRUE(away.out.contains(QStringLiteral("недоступно"))) << away.out.toStdString();
    EXPECT_TRUE(away.out.contains(QStringLiteral("Ждут отправки: 1."))) << away.out.toStdString();
}

TEST_F(CentralDelivery, WrongPasswordOrMissingDatabaseIsSaidAndTheStationGoesOn) {
    const Server& s = Server::Get();
    // One way in which delivery cannot start. The heading is the program's own message and said is
    // the detail beneath it: the server's words in the first two cases, the program's reason in
    // the third, where the connection itself is not accepted.
    struct Case {
        const char* name;
        QString connection;
        QStringList passLines;
        const char* heading;
        const char* said;
    } cases[] = {
        {"wrong password", s.Connection(m_database, QString::fromLatin1(Logins::StationA)),
         {PassLine(QString::fromLatin1(Logins::StationA), QStringLiteral("not-the-password"))},
         "Центральное хранилище отказало во входе", "password authentication failed"},
        {"missing database", s.Connection(QStringLiteral("no_such_centre"), QString::fromLatin1(Logins::StationA)),
         {PassLine(QString::fromLatin1(Logins::StationA))},
         "Центральное хранилище отказало во входе", "does not exist"},
        {"password in the settings",
         s.Connection(m_database, QString::fromLatin1(Logins::StationA)) + QStringLiteral(" password=secret"),
         {},
         "Отправка невозможна", "пароль в настройках станции не хранится"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly and not through MakeStation, which would fill in the usual password lines
        // for the third case's empty list. The reader's connection is left empty, as the case uses
        // only --central-status.
        Station station(QStringLiteral("PC-6"), c.connection, {}, c.passLines);
        station.Launch();
        station.Send(QStringLiteral("exams 2"));
        EXPECT_EQ(Waited(station, 1), QStringLiteral("waiting"));
        station.Quit();
        // The examinations are in the station's archive although the centre was never reached:
        // recording does not depend on delivery.
        EXPECT_EQ(LocalRecords(station).size(), 2u);
        const Station::Run status = station.Program({QStringLiteral("--central-status")});
        EXPECT_EQ(status.exitCode, 1);
        EXPECT_TRUE(status.out.contains(QString::fromUtf8(c.heading))) << status.out.toStdString();
        EXPECT_TRUE(status.out.contains(QString::fromUtf8(c.said))) << status.out.toStdString();
        EXPECT_TRUE(status.out.contains(QStringLiteral("Ждут отправки: 2."))) << status.out.toStdString();
        // The status explains that a password stands in the settings without repeating it. In the
        // other cases the word does not occur in the connection at all, so the check matters for
        // the third one.
        EXPECT_FALSE(status.out.contains(QStringLiteral("secret")));
    }
    EXPECT_EQ(CentralCount(m_database), 0);
}

// The server's log of failed logins of a user, as a server that locks accounts would count them.
int FailedLogins(const QString& user) {
    // Counts over the whole log, including failures that earlier tests caused with the same login.
    // A test therefore takes the count before it starts and compares the difference.
    QFile log(Server::Get().data + QStringLiteral("/server.log"));
    if (!log.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the server's log cannot be read";
        return -1;
    }
    // The user's name is matched with its closing quote, so a login whose name merely begins with
    // this one is not counted.
    return static_cast<int>(QString::fromUtf8(log.readAll())
                                .count(QStringLiteral("password authentication failed for user \"%1\"").arg(user)));
}

// A wrong password: one login per refusal delay however much the examinee types, said by
// --central-status (which logs in no sooner either), kept across a restart of the station; with
// the password mended, everything arrives.
TEST_F(CentralDelivery, RefusedPasswordIsTriedAtMostOncePerRefusalDelay) {
    const QString user = QString::fromLatin1(Logins::StationA);
    auto station = MakeStation(QStringLiteral("PC-8"), Logins::StationA,
                               {PassLine(user, QStringLiteral("not-the-password"))});
    // Taken before the launch, since the first refused login can come as soon as the station has
    // something to deliver.
    const int before = FailedLogins(user);
    // A minute is the program's delay; ten seconds here, longer than the typing below takes.
    station->Launch({QStringLiteral("--retry"), QStringLiteral("100,400,10000")});
    station->Send(QStringLiteral("begin KEYS"));
    for (int k = 1; k <= 20; ++k)
        for (int answer = 1; answer <= 3; ++answer)
            station->Send(QStringLiteral("answer %1 %2").arg(k).arg(answer));
    // Sixty answers have been sent by now, each a change that could wake the delivery. The reply
    // is "waiting" and not an endless wait, so the examinee's work goes on.
    EXPECT_EQ(Waited(*station, 1), QStringLiteral("waiting"));
    // The reply gives the number of logins tried since the launch and how the last one ended, so
    // "1 refused" means that the sixty changes started no second login. The 90 seconds for the
    // reply outlast the 60 the station may wait.
    EXPECT_EQ(station->Send(QStringLiteral("until refused 60"), 90000), QStringLiteral("1 refused"));
    const Station::Run status = station->Program({QStringLiteral("--central-status")});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_TRUE(status.out.contains(QStringLiteral("отказало во входе"))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("password authentication failed"))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Следующая попытка входа не раньше"))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Ждут отправки: 1."))) << status.out.toStdString();
    // Asked after --central-status has run in its own process: that process too keeps to the noted
    // refusal and adds no failed login to the server's log.
    EXPECT_EQ(FailedLogins(user), before + 1);
    station->Quit();

    // The password mended and the station started again: the refusal's wait (shortened here)
    // still holds, then everything goes.
    QFile pass(station->Home() + QStringLiteral("/pgpass"));
    // The file is emptied and rewritten in place, which keeps its permissions. libpq on Unix
    // ignores a password file that group or others can read, so a newly made file would need them
    // set again.
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pass.write((PassLine(user) + u'\n').toUtf8());
    pass.close();
    station->Launch({QStringLiteral("--retry"), QStringLiteral("100,400,1000")});
    station->Send(QStringLiteral("exams 1"));
    ASSERT_EQ(Waited(*station, 60), QStringLiteral("delivered"));
    // The new process counts its logins from zero. One login, and that one successful, means that
    // the restart did not try the password several times and that both examinations went through
    // the same connection.
    EXPECT_EQ(station->Send(QStringLiteral("logins")), QStringLiteral("1 reached"));
    station->Quit();
    // Still the single failure from before the restart, so the wait after the refusal and the
    // mended password together led to no further refused login.
    EXPECT_EQ(FailedLogins(user), before + 1);
    ExpectCentreHolds(*station, QStringLiteral("PC-8"), m_database);
    const Station::Run after = station->Program({QStringLiteral("--central-status")});
    EXPECT_EQ(after.exitCode, 0) << after.out.toStdString();
    EXPECT_TRUE(after.out.contains(QStringLiteral("Ждут отправки: 0."))) << after.out.toStdString();
}

// With the server away, changes start no login before the retry time; once it is back, the
// station delivers everything without another change.
TEST_F(CentralDelivery, ServerAwayChangesStartNoLoginBeforeTheRetryTime) {
    auto station = MakeStation(QStringLiteral("PC-9"));
    station->Launch({QStringLiteral("--retry"), QStringLiteral("2000,2000")});
    station->Send(QStringLiteral("exams 1"));
    // The first examination goes through while the server runs, so the outage that follows meets a
    // station that has already delivered, unlike the test that starts with the server down.
    ASSERT_EQ(Waited(*station), QStringLiteral("delivered"));
    Server::Get().Stop();
    QElapsedTimer typing;
    typing.start();
    station->Send(QStringLiteral("begin AWAY"));
    for (int k = 1; k <= 20; ++k)
        for (int answer = 1; answer <= 3; ++answer)
            station->Send(QStringLiteral("answer %1 %2").arg(k).arg(answer));
    station->Send(QStringLiteral("finish"));
    // The delivery meets the outage on its own thread, after the archive has written the changes.
    const QStringList logins = station->Send(QStringLiteral("until away 60"), 90000).split(u' ');
    // Read after the reply that carries the login count, so that the time covers the logins
    // counted. Read earlier, it could make the bound below too small for a slow run.
    const qint64 elapsed = typing.elapsed();
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[1], QStringLiteral("away"));
    // One login at the first change, then one per delay (at least three quarters of 2 s).
    EXPECT_GE(logins[0].toInt(), 1);
    // Dividing by 1500 ms, the shortest delay, gives the most retries that fit; one is added for
    // the first login and one for a retry at the edge. For 4000 ms that is 1 + 2 + 1 = 4 logins,
    // far below the sixty or more changes sent.
    EXPECT_LE(logins[0].toInt(), 1 + elapsed / 1500 + 1) << elapsed << " ms of typing";
    Server::Get().Start();
    ASSERT_EQ(Waited(*station, 60), QStringLiteral("delivered"));
    station->Quit();
    ExpectCentreHolds(*station, QStringLiteral("PC-9"), m_database);
}

TEST_F(CentralDelivery, TwoStationsDeliverToTheSameServerAtOnce) {
    // Each station has a login of its own because the centre ties a station's id to the login that
    // delivers for it; the store tests below show the refusal when the two do not match.
    auto a = MakeStation(QStringLiteral("A"), Logins::StationA);
    auto b = MakeStation(QStringLiteral("B"), Logins::StationB);
    a->Launch();
    b->Launch();
    // Both stations get their work before either is waited for, so that their deliveries can
    // overlap at the server.
    a->Send(QStringLiteral("exams 15"));
    b->Send(QStringLiteral("exams 15"));
    ASSERT_EQ(Waited(*a), QStringLiteral("delivered"));
    ASSERT_EQ(Waited(*b), QStringLiteral("delivered"));
    a->Quit();
    b->Quit();
    EXPECT_EQ(Server::Get().Psql(m_database, QStringLiteral(
                  "SELECT station_name || ':' || count(*) FROM examination GROUP BY station_name ORDER BY 1")),
              QStringLiteral("A:15\nB:15"));
    // Grouping by name alone would not show whether the two stations share an id. The examinations
    // are told apart by the station's id together with its local number, and both stations number
    // theirs independently.
    EXPECT_EQ(Server::Get().Psql(m_database, QStringLiteral("SELECT count(DISTINCT station_id) FROM examination")),
              QStringLiteral("2"));
    ExpectCentreHolds(*a, QStringLiteral("A"), m_database);
    ExpectCentreHolds(*b, QStringLiteral("B"), m_database);
}

// The store itself, through a station's login: what a delivery may change and what it may not.
class CentralStoreRules : public CentralDelivery {
protected:
    // The base class comes first because it creates the database that Open connects to, and the
    // logins must be in place before Open, which takes its password from them. Lines for the other
    // logins serve the tests that open a second store or read the centre back.
    void SetUp() override {
        CentralDelivery::SetUp();
        m_logins = std::make_unique<ProcessLogins>(
            QStringList{PassLine(QString::fromLatin1(Logins::StationA)), PassLine(QString::fromLatin1(Logins::StationB)),
                        AdminPassLine(), PassLine(QString::fromLatin1(Logins::Reader))});
        ASSERT_EQ(m_store.Open(Server::Get().Connection(m_database, QString::fromLatin1(Logins::StationA)), false),
                  QString());
    }
    // Undone in the reverse order: the store's connection closes before the passwords of this
    // process go, and the base class checks the server last.
    void TearDown() override {
        m_store.Close();
        m_logins.reset();
        CentralDelivery::TearDown();
    }

    // Builds the same examination, number 7, at a chosen revision, with contents that follow from
    // the revision, so a stored row shows which delivery it came from. The answer to task 3 is
    // revision % 5 + 1: revision 3 gives 4, revision 5 gives 1.
    static archive::ExamRecord Record(qint64 revision, archive::ExamStatus status) {
        archive::ExamRecord r;
        r.id = 7;
        r.code = QStringLiteral("R-1");
        r.name = QStringLiteral("Правило П.П.");
        // The time has a part below a second, so a centre that stored whole seconds would fail the
        // comparison of identifiedAt.
        r.identifiedAt = archive::WallTime(QDate(2026, 3, 1), QTime(9, 30, 15, 250));
        r.status = status;
        r.revision = revision;
        r.tasks[3] = exam::TaskResult{4.25, static_cast<int>(revision % 5 + 1)};
        if (status == archive::ExamStatus::Complete) r.report = {QStringLiteral("итог %1").arg(revision)};
        r.pathRecorded = true;
        // The path has as many steps as the revision, moves and answers in turn, a second apart.
        // Revision 5 gives moves at 0, 2000 and 4000 ms and answers 2 and 4 at 1000 and 3000 ms,
        // so a path mixed from two revisions would differ.
        for (int step = 0; step < revision; ++step)
            r.path.push_back({step % 2 ? exam::PathStep::Kind::Answer : exam::PathStep::Kind::Move,
                              1000 * step, step % 20 + 1, step % 2 ? step % 5 + 1 : 0});
        return r;
    }

    // Joins the examination to its row for task 3, so the text shows whether both tables were
    // changed by the same delivery. It gives one line per examination and is compared while the
    // database holds a single one.
    QString Row() const {
        return Server::Get().Psql(m_database, QStringLiteral(
            "SELECT e.status || ' ' || e.revision || ' ' || t.answer FROM examination e "
            "JOIN task_result t ON t.examination_id = e.id AND t.task = 3"));
    }

    std::unique_ptr<ProcessLogins> m_logins;
    central::CentralStore m_store;
    // Made anew for each test and used for its deliveries as the same station. Together with the
    // record's number it decides which row of the centre a delivery belongs to.
    const QUuid m_station = QUuid::createUuid();
};

TEST_F(CentralStoreRules, RepeatedOlderOrBackwardDeliveriesChangeNothing) {
    using archive::ExamStatus;
    // A delivery, the outcome the store reports and the row afterwards. The steps build on each
    // other, so their order matters: the late revision 4 is older only because 5 came before it,
    // and revision 9 is refused because it would turn a complete examination back into one in
    // progress.
    struct Step {
        const char* what;
        qint64 revision;
        ExamStatus status;
        central::Delivered outcome;
        const char* row;
    } steps[] = {
        {"first", 3, ExamStatus::InProgress, central::Delivered::Stored, "in progress 3 4"},
        {"the same again", 3, ExamStatus::InProgress, central::Delivered::Unchanged, "in progress 3 4"},
        {"newer", 5, ExamStatus::Complete, central::Delivered::Stored, "complete 5 1"},
        {"older, late", 4, ExamStatus::InProgress, central::Delivered::Unchanged, "complete 5 1"},
        {"newer yet back to in progress", 9, ExamStatus::InProgress, central::Delivered::Unchanged, "complete 5 1"},
        {"complete again", 5, ExamStatus::Complete, central::Delivered::Unchanged, "complete 5 1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        central::Delivered outcome{};
        // An ignored delivery is no error: the text is empty for Stored and Unchanged alike, and
        // the outcome tells them apart. The station can thus count a repeated delivery as done.
        ASSERT_EQ(m_store.Deliver(m_station, QStringLiteral("S"), Record(s.revision, s.status), &outcome), QString());
        EXPECT_EQ(outcome, s.outcome);
        EXPECT_EQ(Row(), QString::fromLatin1(s.row));
    }
    EXPECT_EQ(CentralCount(m_database), 1);
    // What the centre holds is the complete revision, path and report included.
    const auto exams = CentralRecords(m_database);
    ASSERT_EQ(exams.size(), 1u);
    // Rebuilt from the revision that should have stayed. Had parts of revision 9 been written, the
    // path would have nine steps and task 3 the answer 5, in place of five steps and the answer 1.
    const archive::ExamRecord expected = Record(5, ExamStatus::Complete);
    EXPECT_EQ(exams[0].record.path, expected.path);
    EXPECT_EQ(exams[0].record.report, expected.report);
    EXPECT_EQ(exams[0].record.tasks, expected.tasks);
    EXPECT_EQ(exams[0].record.identifiedAt, expected.identifiedAt);
    EXPECT_EQ(exams[0].localId, 7);
}

TEST_F(CentralStoreRules, AnotherExaminationUnderATakenNumberIsRefused) {
    ASSERT_EQ(m_store.Deliver(m_station, QStringLiteral("S"), Record(2, archive::ExamStatus::Complete)), QString());
    archive::ExamRecord other = Record(6, archive::ExamStatus::InProgress);
    // The time of identification is what shows that this is another examination, since number,
    // code and name are the same. A mere step back in status would be ignored with an empty error,
    // as in the test above; here an error must come.
    other.identifiedAt = other.identifiedAt.addDays(1);
    const QString error = m_store.Deliver(m_station, QStringLiteral("S"), other);
    EXPECT_TRUE(error.contains(QStringLiteral("другое обследование"))) << error.toStdString();
    EXPECT_EQ(Row(), QStringLiteral("complete 2 3"));
    // The same number from another station is another examination.
    EXPECT_EQ(m_store.Deliver(QUuid::createUuid(), QStringLiteral("T"), other), QString());
    // The second station's record stands beside the first one's, though both have the number 7 and
    // the same code.
    EXPECT_EQ(CentralCount(m_database), 2);
}

TEST_F(CentralStoreRules, StationLoginMayNeitherDeleteNorReadNorCreate) {
    ASSERT_EQ(m_store.Deliver(m_station, QStringLiteral("S"), Record(1, archive::ExamStatus::Complete)), QString());
    std::optional<central::CentralExam> exam;
    // The login that has just stored the examination still cannot read it back, and the result
    // stays empty along with the error.
    EXPECT_NE(m_store.Load(1, exam), QString());
    EXPECT_FALSE(exam);
    // A plain connection with the station's login, past the store, so that the refusals come from
    // the database's own rights and not from checks in the program.
    QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("probe"));
    {
        probe.setHostName(Server::Get().host);
        probe.setPort(Server::Get().port.toInt());
        probe.setDatabaseName(m_database);
        probe.setUserName(QString::fromLatin1(Logins::StationA));
        ASSERT_TRUE(probe.open()) << probe.lastError().text().toStdString();
        QSqlQuery q(probe);
        for (const char* statement : {"DELETE FROM examination", "DELETE FROM report_line",
                                      "SELECT code, name FROM examination", "SELECT * FROM task_result",
                                      "CREATE TABLE intruder (x integer)", "DROP TABLE examination"}) {
            SCOPED_TRACE(statement);
            // Outside a transaction each statement stands alone, so one refusal does not make the
            // next statement fail for its sake.
            EXPECT_FALSE(q.exec(QString::fromLatin1(statement)));
        }
        probe.close();
    }
    // Qt keeps a connection in use while a QSqlDatabase or QSqlQuery refers to it. The query ended
    // with the block above and this assignment drops the last reference, so that removeDatabase
    // can take the connection away without a warning.
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    EXPECT_EQ(CentralCount(m_database), 1);

    // An empty database: the station's login cannot make the tables and says who can.
    bool ok = false;
    // Sent through the postgres database, as the new one does not exist yet. The name contains the
    // test's own database name, which keeps it apart from those of other tests.
    Server::Get().Psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE empty_%1").arg(m_database), &ok);
    central::CentralStore empty;
    const QString error = empty.Open(
        Server::Get().Connection(QStringLiteral("empty_%1").arg(m_database), QString::fromLatin1(Logins::StationA)), true);
    EXPECT_TRUE(error.contains(QStringLiteral("--central-init"))) << error.toStdString();
}

// Two station logins: each adds and changes only the rows of its own stations. The database
// enforces it (row-level security with the README's roles), whatever a login sends by hand.
TEST_F(CentralStoreRules, AStationLoginChangesOnlyItsOwnStationsRows) {
    const QUuid other = QUuid::createUuid();
    ASSERT_EQ(m_store.Deliver(m_station, QStringLiteral("A"), Record(3, archive::ExamStatus::Complete)), QString());
    central::CentralStore b;
    ASSERT_EQ(b.Open(Server::Get().Connection(m_database, QString::fromLatin1(Logins::StationB)), false), QString());
    // The first delivery under this id goes through B's login, so the id belongs to that login
    // from here on, as the other one belongs to A's.
    ASSERT_EQ(b.Deliver(other, QStringLiteral("B"), Record(2, archive::ExamStatus::Complete)), QString());
    // Station A's id through B's login: refused, nothing written.
    const QString refused = b.Deliver(m_station, QStringLiteral("B"), Record(9, archive::ExamStatus::Complete));
    EXPECT_TRUE(refused.contains(QStringLiteral("закреплён за другим"))) << refused.toStdString();
    // Tells this refusal, in which the id belongs to another login, from other errors of a
    // delivery without reading the message.
    EXPECT_TRUE(b.StationRefused());
    b.Close();
    // One text from the four tables that the attempts below aim at, so a change in any of these
    // values shows in a single comparison. The coalesce keeps a place for a missing score, which
    // concat_ws would otherwise skip.
    const QString aRows = QStringLiteral(
        "SELECT concat_ws(' ', e.name, coalesce(e.correct, -1), e.revision, "
        "(SELECT string_agg(text, '|') FROM report_line WHERE examination_id = e.id), "
        "(SELECT answer FROM task_result WHERE examination_id = e.id AND task = 3), "
        "(SELECT sum(ms) FROM path_step WHERE examination_id = e.id)) "
        "FROM examination e WHERE station_id = '%1'").arg(m_station.toString(QUuid::WithoutBraces));
    const QString before = Server::Get().Psql(m_database, aRows);
    // An empty text would equal another empty text at the end and the comparison would prove
    // nothing, so the row must be found first.
    ASSERT_FALSE(before.isEmpty());
    const QString aExam = Server::Get().Psql(m_database, QStringLiteral("SELECT id FROM examination WHERE station_id = '%1'")
                                                            .arg(m_station.toString(QUuid::WithoutBraces)));

    const QString probeName = QStringLiteral("probe-b");
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probeName);
        probe.setHostName(Server::Get().host);
        probe.setPort(Server::Get().port.toInt());
        probe.setDatabaseName(m_database);
        probe.setUserName(QString::fromLatin1(Logins::StationB));
        ASSERT_TRUE(probe.open()) << probe.lastError().text().toStdString();
        QSqlQuery q(probe);
        const QString a = m_station.toString(QUuid::WithoutBraces), mine = other.toString(QUuid::WithoutBraces);
        // A statement sent by hand and how the database turns it down. Row-level security hides
        // rows from an UPDATE, which then succeeds with no rows changed, but raises an error for a
        // new row that breaks the policy. Moving B's own examination to A's id is of the second
        // kind: the row is found, yet its new station_id is not allowed.
        struct Attempt {
            QString sql;
            bool fails;  // else it changes no row
        } attempts[] = {
            {QStringLiteral("UPDATE examination SET name = 'Подменённый', correct = 20 WHERE station_id = '%1'").arg(a), false},
            {QStringLiteral("UPDATE examination SET name = 'Подменённый', correct = 20 WHERE station_id <> '%1'").arg(mine), false},
            {QStringLiteral("UPDATE report_line SET text = 'подменено' WHERE examination_id = %1").arg(aExam), false},
            {QStringLiteral("UPDATE task_result SET answer = 5 WHERE examination_id = %1").arg(aExam), false},
            {QStringLiteral("UPDATE path_step SET ms = 0 WHERE examination_id = %1").arg(aExam), false},
            {QStringLiteral("UPDATE examination SET station_id = '%1' WHERE station_id = '%2'").arg(a, mine), true},
            {QStringLiteral("INSERT INTO report_line (examination_id, line_no, text) VALUES (%1, 99, 'x')").arg(aExam), true},
            {QStringLiteral("INSERT INTO examination (station_id, local_id, station_name, revision, code, name, "
                            "identified_at, status, current_task, path_recorded, path_steps, report_lines) VALUES "
                            "('%1', 99, 'B', 1, 'X', 'X', now(), 'complete', 1, false, 0, 0)").arg(a), true},
            {QStringLiteral("INSERT INTO orvid_station_login (station_id, login) VALUES ('%1', 'station_b')")
                 .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)), true},
            {QStringLiteral("DELETE FROM orvid_station_login"), true},
        };
        for (const Attempt& attempt : attempts) {
            SCOPED_TRACE(attempt.sql.toStdString());
            const bool done = q.exec(attempt.sql);
            // For the attempts that should not fail, success alone is not enough: the count of
            // changed rows has to be zero as well.
            if (attempt.fails) EXPECT_FALSE(done);
            else EXPECT_TRUE(done && q.numRowsAffected() == 0) << q.lastError().text().toStdString();
        }
        // Its own rows stay its own to change.
        EXPECT_TRUE(q.exec(QStringLiteral("UPDATE examination SET station_name = 'B2' WHERE station_id = '%1'").arg(mine)));
        EXPECT_EQ(q.numRowsAffected(), 1);
        probe.close();
    }
    // Comes after the block because the connection and its query must be gone before the name is
    // removed.
    QSqlDatabase::removeDatabase(probeName);
    EXPECT_EQ(Server::Get().Psql(m_database, aRows), before);
    // The examination of each station and nothing more, so the refused inserts left no row behind.
    EXPECT_EQ(CentralCount(m_database), 2);

    // Neither login's connection left the server an error about a setting only a superuser may make.
    QFile log(Server::Get().data + QStringLiteral("/server.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("permission denied to set parameter")));
    // Without this the check above would also pass on an empty or unrelated file. A running
    // PostgreSQL server writes this line when it has started.
    EXPECT_TRUE(text.contains(QStringLiteral("database system is ready"))) << "the log is the server's";
}

}  // namespace

int main(int argc, char** argv) {
    // Made before the tests run, because Qt's SQL drivers and processes need an application
    // object. The core class is enough, as nothing here opens a window; the stations run as
    // processes of their own.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
