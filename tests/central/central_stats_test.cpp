// The norm group of a centre counted by the server's aggregate queries, against a real PostgreSQL
// server: the counts must be those a station computes from the same examinations row by row,
// with the same rule for retests, narrowed by dates and by text the same way.
#include <gtest/gtest.h>

#include <random>

#include "central_fixture.h"
#include "exam/norms.h"
#include "station/central/centralstats.h"
#include "station/central/centralstore.h"
#include "station/results/normsource.h"

using namespace centraltest;

namespace {

struct Delivered {
    archive::ExamRecord record;
    QString station;
    qint64 centreId = 0;
};

class CentralStats : public ::testing::Test {
protected:
    void SetUp() override {
        m_database = NewCentralDatabase();
        const Server& s = Server::Get();
        m_reader = s.Connection(m_database, QString::fromLatin1(Logins::Reader));
        ASSERT_EQ(m_store.Open(s.Connection(m_database, s.admin), false), QString());
    }
    // An examination whose tasks 1..n are right up to `right` of them, the rest wrong or left.
    void Deliver(const QString& station, const QUuid& stationId, qint64 localId, const QString& code,
                 const QDateTime& at, archive::ExamStatus status, std::mt19937& random) {
        archive::ExamRecord r;
        r.id = localId;
        r.code = code;
        r.name = QStringLiteral("Испытуемый %1").arg(code);
        r.identifiedAt = at;
        r.status = status;
        r.revision = 1;
        std::uniform_real_distribution<double> uniform(0, 1);
        const double ability = uniform(random);
        for (int k = 1; k <= exam::TaskCount; ++k) {
            const double u = uniform(random);
            const int key = exam::AnswerKey[static_cast<std::size_t>(k)];
            // Later tasks harder; some left unanswered.
            const int answer = u < ability * (1.2 - k / 25.0) ? key : (u > 0.9 ? exam::NoAnswer : key % 5 + 1);
            r.tasks[static_cast<std::size_t>(k)] = {std::round(uniform(random) * 40000) / 1000 + 1, answer};
        }
        if (status == archive::ExamStatus::Complete) {
            r.score = exam::TestScore{exam::RawScore(r.tasks), 0, 0, 0, 0};
            r.report = {QStringLiteral("итог")};
        }
        ASSERT_EQ(m_store.Deliver(stationId, station, r), QString());
        m_delivered.push_back({r, station, 0});
    }

    // What a station computes from the same examinations: the roles by the same rule, then the
    // group narrowed as asked.
    results::LocalGroup Local(std::vector<qint64>* ids, const central::CentralGroupFilter& filter) {
        std::vector<results::GroupExam> exams;
        ids->clear();
        for (std::size_t i = 0; i < m_delivered.size(); ++i) {
            const Delivered& d = m_delivered[i];
            // The centre numbers examinations in the order they arrive, as here.
            exams.push_back({static_cast<qint64>(i + 1), d.record.code, d.record.identifiedAt,
                             d.record.status == archive::ExamStatus::Complete, d.record.tasks, {}});
            const QDate date = d.record.identifiedAt.date();
            const auto key = [](const QString& t) { return t.toLower().replace(u'ё', u'е'); };
            const QString text = key(filter.text);
            const bool found = text.isEmpty() || key(d.record.code).contains(text) ||
                               key(d.record.name).contains(text) || key(d.station).contains(text);
            if ((!filter.from.isValid() || date >= filter.from) && (!filter.to.isValid() || date <= filter.to) &&
                found)
                ids->push_back(static_cast<qint64>(i + 1));
        }
        results::AssignRoles(exams);
        return results::LocalGroup(std::move(exams));
    }

    // This process reads as the administrator and as the reader.
    ProcessLogins m_logins{{AdminPassLine(), PassLine(QString::fromLatin1(Logins::Reader))}};
    QString m_database, m_reader;
    central::CentralStore m_store;
    std::vector<Delivered> m_delivered;
};

void ExpectSameCounts(const exam::GroupCounts& server, const exam::GroupCounts& local) {
    EXPECT_EQ(server.examinees, local.examinees);
    EXPECT_EQ(server.byScore, local.byScore);
    EXPECT_EQ(server.rightByScore, local.rightByScore);
    EXPECT_EQ(server.answered, local.answered);
    for (int k = 1; k <= exam::TaskCount; ++k) {
        SCOPED_TRACE(k);
        const auto i = static_cast<std::size_t>(k);
        ASSERT_EQ(server.meanSeconds[i].has_value(), local.meanSeconds[i].has_value());
        if (!local.meanSeconds[i]) continue;
        EXPECT_NEAR(*server.meanSeconds[i], *local.meanSeconds[i], 1e-9);
        EXPECT_NEAR(*server.medianSeconds[i], *local.medianSeconds[i], 1e-9);
    }
}

TEST_F(CentralStats, ServerCountsAreTheStationsCountsWithRetestsLeftOutAndFiltersApplied) {
    std::mt19937 random(21);
    const QUuid one = QUuid::createUuid(), two = QUuid::createUuid();
    const QDate start(2026, 9, 1);
    // Sixty examinees over two stations and thirty days; every fifth is tested again later at
    // the other station (a retest), every seventh also has an interrupted examination before
    // its first completed one, which must not make the completed one a retest.
    qint64 local1 = 0, local2 = 0;
    for (int i = 0; i < 60; ++i) {
        const QString code = QStringLiteral("Ц-%1").arg(i, 3, 10, QChar(u'0'));
        const QDateTime at = archive::WallTime(start.addDays(i / 2), QTime(9 + i % 8, 10 * (i % 6), 0));
        const bool first = i % 2 == 0;
        if (i % 7 == 0)
            Deliver(first ? QStringLiteral("Кабинет 1") : QStringLiteral("Кабинет 2"), first ? one : two,
                    first ? ++local1 : ++local2, code, at.addSecs(-3600), archive::ExamStatus::Interrupted, random);
        Deliver(first ? QStringLiteral("Кабинет 1") : QStringLiteral("Кабинет 2"), first ? one : two,
                first ? ++local1 : ++local2, code, at, archive::ExamStatus::Complete, random);
        if (i % 5 == 0)
            Deliver(first ? QStringLiteral("Кабинет 2") : QStringLiteral("Кабинет 1"), first ? two : one,
                    first ? ++local2 : ++local1, code, at.addDays(3), archive::ExamStatus::Complete, random);
    }
    // Delivered out of time order: a retest that reached the centre before the first examination.
    Deliver(QStringLiteral("Кабинет 2"), two, ++local2, QStringLiteral("Ц-900"), archive::WallTime(start.addDays(20), QTime(12, 0)),
            archive::ExamStatus::Complete, random);
    Deliver(QStringLiteral("Кабинет 1"), one, ++local1, QStringLiteral("Ц-900"), archive::WallTime(start.addDays(2), QTime(12, 0)),
            archive::ExamStatus::Complete, random);
    Deliver(QStringLiteral("Кабинет 1"), one, ++local1, QStringLiteral("Ц-901"), archive::WallTime(start, QTime(8, 0)),
            archive::ExamStatus::InProgress, random);

    const struct {
        const char* what;
        central::CentralGroupFilter filter;
        int examinees;
        int retests;
    } cases[] = {
        {"all", {}, 61, 13},
        // Dates: the retests of the first codes fall in the range while their first examinations
        // do not: they stay retests.
        {"from day 10 to day 19", {start.addDays(10), start.addDays(19), {}}, 20, 4},
        {"a station's name, in another case", {{}, {}, QStringLiteral("кабинет 2")}, 30, 7},
        {"a code", {{}, {}, QStringLiteral("ц-900")}, 1, 1},
        {"nothing found", {{}, {}, QStringLiteral("нет такого")}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        central::CentralGroup server;
        ASSERT_EQ(central::ReadCentralGroup(m_reader, c.filter, server), QString());
        std::vector<qint64> ids;
        int retests = 0;
        std::optional<QDate> first, last;
        const exam::GroupCounts local = Local(&ids, c.filter).Count(ids, &retests, &first, &last);
        EXPECT_EQ(server.counts.examinees, c.examinees);
        EXPECT_EQ(server.retests, c.retests);
        EXPECT_EQ(retests, c.retests);
        EXPECT_EQ(server.first, first);
        EXPECT_EQ(server.last, last);
        ExpectSameCounts(server.counts, local);
        // And so the statistics are the same.
        const exam::GroupStatistics a = exam::Analyse(server.counts), b = exam::Analyse(local);
        EXPECT_EQ(a.kr20.has_value(), b.kr20.has_value());
        if (a.kr20 && b.kr20) {
            EXPECT_NEAR(*a.kr20, *b.kr20, 1e-12);
        }
    }
}

// The summary a centre's older tables lack: the upgrade makes it from the task rows, exactly as a
// delivery writes it from the station's record, and keeps every row it had.
TEST_F(CentralStats, UpgradedCentreSummarisesWhatItHeldAsADeliveryDoes) {
    const Server& s = Server::Get();
    std::mt19937 random(4);
    std::uniform_real_distribution<double> uniform(0, 1);
    const QUuid one = QUuid::createUuid(), two = QUuid::createUuid();
    const QDate start(2026, 3, 2);
    const auto record = [&](qint64 localId, const QString& code, int day, archive::ExamStatus status, int reached) {
        archive::ExamRecord r;
        r.id = localId;
        r.code = code;
        r.name = QStringLiteral("Обследуемый %1").arg(code);
        r.identifiedAt = archive::WallTime(start.addDays(day), QTime(10, 0));
        r.status = status;
        r.revision = status == archive::ExamStatus::InProgress ? 1 : 2;
        r.currentTask = reached;
        for (int k = 1; k <= reached; ++k) {
            const int key = exam::AnswerKey[static_cast<std::size_t>(k)];
            const double u = uniform(random);
            // Seconds to the last bit, so that a summary that rounds them shows.
            r.tasks[static_cast<std::size_t>(k)] = {1 + 30 * uniform(random),
                                                    u < 0.6 ? key : (u < 0.85 ? key % 5 + 1 : exam::NoAnswer)};
        }
        if (status == archive::ExamStatus::Complete) r.score = exam::TestScore{exam::RawScore(r.tasks), 0, 0, 0, 0};
        r.report = {QStringLiteral("строка")};
        return r;
    };
    for (int i = 0; i < 40; ++i) {
        const bool first = i % 2 == 0;
        const QString station = first ? QStringLiteral("Кабинет 1") : QStringLiteral("Кабинет 2");
        // Every fourth code comes back; every third examination arrives first while in progress,
        // then complete (the delivery changes the row it holds).
        const QString code = QStringLiteral("У-%1").arg(i % 4 == 3 ? i - 3 : i);
        if (i % 3 == 0) {
            const archive::ExamRecord early = record(i + 1, code, i, archive::ExamStatus::InProgress, 5);
            ASSERT_EQ(m_store.Deliver(first ? one : two, station, early), QString());
        }
        const archive::ExamRecord r = record(i + 1, code, i, i % 7 == 5 ? archive::ExamStatus::Interrupted
                                                                        : archive::ExamStatus::Complete,
                                             exam::TaskCount);
        ASSERT_EQ(m_store.Deliver(first ? one : two, station, r), QString());
        m_delivered.push_back({r, station, 0});
    }
    const QString summaries = QStringLiteral(
        "SELECT id, summary_score, summary_right, summary_seconds_1, summary_seconds_7, summary_seconds_20, "
        "CAST(ROW(summary_seconds_2, summary_seconds_3, summary_seconds_4, summary_seconds_5, summary_seconds_6, "
        "summary_seconds_8, summary_seconds_9, summary_seconds_10, summary_seconds_11, summary_seconds_12, "
        "summary_seconds_13, summary_seconds_14, summary_seconds_15, summary_seconds_16, summary_seconds_17, "
        "summary_seconds_18, summary_seconds_19) AS text) FROM examination ORDER BY id");
    const QString delivered = s.Psql(m_database, summaries);
    const QString rows = QStringLiteral(
        "SELECT (SELECT count(*) FROM examination), (SELECT count(*) FROM task_result), "
        "(SELECT count(*) FROM report_line), (SELECT sum(correct) FROM examination)");
    const QString before = s.Psql(m_database, rows);
    central::CentralGroup expected;
    ASSERT_EQ(central::ReadCentralGroup(m_reader, {}, expected), QString());

    // The centre as the version before the summary left it.
    bool ok = false;
    s.Psql(m_database, QStringLiteral(R"(
        DO $$ BEGIN
            EXECUTE (SELECT 'ALTER TABLE examination ' || string_agg('DROP COLUMN ' || attname, ', ')
                     FROM pg_attribute WHERE attrelid = 'examination'::regclass
                     AND attname LIKE 'summary%' AND NOT attisdropped);
        END $$;
        DROP INDEX examination_code_complete;
        DELETE FROM orvid_schema_version WHERE version = 4;)"),
           &ok);
    ASSERT_TRUE(ok);
    central::CentralGroup old;
    EXPECT_NE(central::ReadCentralGroup(m_reader, {}, old), QString()) << "the older tables have no summary";

    // Brought up to date as the README says: by the owner, with --central-init (the owner of the
    // database, as of the one it made; this copy was made by the administrator).
    m_store.Close();
    const QString owner = QString::fromLatin1(Logins::Owner);
    s.Psql(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(m_database, owner), &ok);
    ASSERT_TRUE(ok);
    Station ownersPc(QStringLiteral("owner"), {}, {}, {PassLine(owner)});
    const Station::Run init = ownersPc.Program({QStringLiteral("--central-init"), s.Connection(m_database, owner)});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_EQ(s.Psql(m_database, QStringLiteral("SELECT max(version) FROM orvid_schema_version")), QStringLiteral("4"));
    EXPECT_EQ(s.Psql(m_database, rows), before);
    EXPECT_EQ(s.Psql(m_database, summaries), delivered);

    central::CentralGroup upgraded;
    ASSERT_EQ(central::ReadCentralGroup(m_reader, {}, upgraded), QString());
    EXPECT_EQ(upgraded.retests, expected.retests);
    ExpectSameCounts(upgraded.counts, expected.counts);
    std::vector<qint64> ids;
    int retests = 0;
    const exam::GroupCounts local = Local(&ids, {}).Count(ids, &retests);
    EXPECT_EQ(upgraded.retests, retests);
    ExpectSameCounts(upgraded.counts, local);
}

TEST_F(CentralStats, TextWithQuotesAndPercentIsSearchedForAsItIs) {
    std::mt19937 random(5);
    const QUuid station = QUuid::createUuid();
    Deliver(QStringLiteral("S"), station, 1, QStringLiteral("a'b%"), archive::WallTime(QDate(2026, 1, 1), QTime(9, 0)),
            archive::ExamStatus::Complete, random);
    Deliver(QStringLiteral("S"), station, 2, QStringLiteral("ab"), archive::WallTime(QDate(2026, 1, 1), QTime(10, 0)),
            archive::ExamStatus::Complete, random);
    for (const auto& [text, count] : {std::pair{"'b%", 1}, std::pair{"%", 1}, std::pair{"'; DROP TABLE examination; --", 0}}) {
        central::CentralGroup server;
        ASSERT_EQ(central::ReadCentralGroup(m_reader, {{}, {}, QString::fromUtf8(text)}, server), QString()) << text;
        EXPECT_EQ(server.counts.examinees, count) << text;
    }
    EXPECT_EQ(Server::Get().Psql(m_database, QStringLiteral("SELECT count(*) FROM examination")), QStringLiteral("2"));
}

TEST_F(CentralStats, EAndYoAreOneLetterForTheSearch) {
    std::mt19937 random(7);
    const QUuid station = QUuid::createUuid();
    const QStringList codes{QStringLiteral("Ёлкин-1"), QStringLiteral("елкин-2"), QStringLiteral("ЕЛКИН-3"),
                            QStringLiteral("Иволгин-4")};
    for (int i = 0; i < codes.size(); ++i)
        Deliver(QStringLiteral("Кабинет ёлок"), station, i + 1, codes[i],
                archive::WallTime(QDate(2026, 1, 1), QTime(9 + i, 0)), archive::ExamStatus::Complete, random);
    for (const auto& [text, count] : {std::pair{"елкин", 3}, std::pair{"ёлкин", 3}, std::pair{"ЁЛК", 3},
                                      std::pair{"елок", 4}, std::pair{"кабинет", 4}, std::pair{"Кабинет ёлок", 4}, std::pair{"иволгин", 1}}) {
        central::CentralGroup server;
        ASSERT_EQ(central::ReadCentralGroup(m_reader, {{}, {}, QString::fromUtf8(text)}, server), QString()) << text;
        EXPECT_EQ(server.counts.examinees, count) << text;
    }
}

TEST_F(CentralStats, AnUnreachableStoreIsSaid) {
    central::CentralGroup server;
    const QString error = central::ReadCentralGroup(
        Server::Get().Connection(QStringLiteral("no_such_db"), QString::fromLatin1(Logins::Reader)), {}, server);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(server.counts.examinees, 0);
}

}  // namespace
