// The norms' reading of a station's archive against a plain reading of the same file: a realistic
// archive (bench_norms --write-archive: examinations of graded difficulty, interrupted ones,
// retests) with unfinished examinations added, read as the window and the printed page read it
// (the list and the task table stepped by SQLite itself) and, for comparison, row by row through
// Qt SQL as the archive was read before. The list's rows, the group's roles and every count and
// figure of the norms must be the same to the last bit, for the whole archive and for a narrowed
// list in any order.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "exam/norms.h"
#include "exam/outcome.h"
#include "fixture.h"
#include "station/archive/examlisting.h"
#include "station/results/normsource.h"
#include "station/sqlbase/sqlbase.h"
#include "station/sqlbase/sqliterows.h"

namespace {

// One examination as a plain reading of the file gives it.
struct Plain {
    qint64 id = 0;
    QString code, name, identifiedAt, status;
    QVariant correct, answered, meanSeconds;
    exam::TaskTable tasks{};
    bool anyTask = false;
};

// Every examination and every task row through Qt SQL, newest first.
std::vector<Plain> ReadPlainly(const QString& path) {
    std::vector<Plain> exams;
    sqlbase::Connection connection("plain");
    sqlbase::SqliteOptions options;
    options.readOnly = true;
    if (!sqlbase::OpenSqlite(connection, path, options).isEmpty()) return exams;
    QSqlDatabase db = connection.Db();
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT id, code, name, identified_at, status, correct, answered, mean_seconds "
                              "FROM examination ORDER BY id DESC"));
        while (q.next())
            exams.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString(), q.value(5), q.value(6), q.value(7)});
        std::map<qint64, Plain*> byId;
        for (Plain& e : exams) byId[e.id] = &e;
        q.exec(QStringLiteral("SELECT examination_id, task, answer, seconds FROM task_result"));
        while (q.next()) {
            Plain* e = byId.at(q.value(0).toLongLong());
            e->tasks[static_cast<std::size_t>(q.value(1).toInt())] = {q.value(3).toDouble(), q.value(2).toInt()};
            e->anyTask = true;
        }
    }
    return exams;
}

std::vector<exam::GroupRole> PlainRoles(const std::vector<Plain>& exams) {
    std::vector<exam::GroupCandidate> candidates;
    for (const Plain& e : exams)
        candidates.push_back({e.code.toStdString(), sqlbase::WallTimeFromText(e.identifiedAt).toMSecsSinceEpoch(), e.id,
                              e.status == QLatin1String("complete")});
    return exam::AssignGroupRoles(candidates);
}

// The counts of the chosen examinations (newest first) that count, as the group always counted
// them: each examinee's first completed examination.
exam::GroupCounts PlainCounts(const std::vector<Plain>& exams, const std::vector<exam::GroupRole>& roles,
                              const std::vector<bool>& chosen, int& retests) {
    exam::GroupCounter counter;
    retests = 0;
    for (std::size_t i = 0; i < exams.size(); ++i) {
        if (!chosen[i]) continue;
        if (roles[i] == exam::GroupRole::Retest) ++retests;
        if (roles[i] == exam::GroupRole::First) counter.Add(exams[i].tasks);
    }
    return counter.Counts();
}

// The first difference between two sets of counts, empty when they are the same to the bit.
std::string Differences(const exam::GroupCounts& a, const exam::GroupCounts& b) {
    std::ostringstream out;
    out.precision(17);
    if (a.examinees != b.examinees) out << "examinees " << a.examinees << " against " << b.examinees;
    else if (a.byScore != b.byScore) out << "the distribution of scores";
    else if (a.rightByScore != b.rightByScore) out << "right answers by score";
    else if (a.answered != b.answered) out << "answered tasks";
    for (std::size_t k = 1; out.str().empty() && k < a.meanSeconds.size(); ++k) {
        if (a.meanSeconds[k] != b.meanSeconds[k])
            out << "mean seconds of task " << k << ": " << a.meanSeconds[k].value_or(-1) << " against "
                << b.meanSeconds[k].value_or(-1);
        else if (a.medianSeconds[k] != b.medianSeconds[k])
            out << "median seconds of task " << k;
    }
    return out.str();
}

std::string Differences(const exam::GroupStatistics& a, const exam::GroupStatistics& b) {
    std::ostringstream out;
    if (a.examinees != b.examinees || a.distribution != b.distribution) out << "the group";
    else if (a.mean != b.mean || a.sd != b.sd || a.median != b.median) out << "mean, SD or median";
    else if (a.kr20 != b.kr20 || a.sem != b.sem) out << "KR-20 or SEM";
    for (std::size_t k = 1; out.str().empty() && k < a.items.size(); ++k) {
        const exam::TaskAnalysis &x = a.items[k], &y = b.items[k];
        if (x.right != y.right || x.answered != y.answered || x.p != y.p || x.answeredShare != y.answeredShare ||
            x.meanSeconds != y.meanSeconds || x.medianSeconds != y.medianSeconds || x.itemTotal != y.itemTotal ||
            x.noCorrelation != y.noCorrelation || x.Marked() != y.Marked())
            out << "task " << k;
    }
    if (out.str().empty() && a.norms.size() != b.norms.size()) out << "the conversion table's size";
    for (std::size_t s = 0; out.str().empty() && s < a.norms.size(); ++s) {
        const exam::ScoreNorm &x = a.norms[s], &y = b.norms[s];
        if (x.count != y.count || x.percentileRank != y.percentileRank || x.stanine != y.stanine || x.t != y.t)
            out << "the norm of score " << s;
    }
    return out.str();
}

}  // namespace

class ResultsNormsReadingTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    std::vector<Plain> m_plain;
    std::vector<exam::GroupRole> m_roles;

private slots:
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        QProcess writer;
        writer.start(QStringLiteral(ORVID_BENCH_NORMS), {QStringLiteral("--write-archive"), m_path, QStringLiteral("3000")});
        QVERIFY(writer.waitForFinished(120000));
        QCOMPARE(writer.exitCode(), 0);
        // Examinations still on the screen or closed early: no stored score, a few tasks or none.
        archive::ResultsDatabase database;
        QCOMPARE(database.Open(m_path), QString());
        const QDateTime at = archive::WallTime(QDate(2026, 12, 20), QTime(10, 0));
        for (int i = 0; i < 6; ++i) {
            archive::ExamRecord r = resultstest::Unfinished(i % 2 ? archive::ExamStatus::InProgress : archive::ExamStatus::Interrupted,
                                                            QStringLiteral("Н-%1").arg(900 + i), QStringLiteral("Незавершённый"),
                                                            at.addSecs(60 * i), i * 3, i * 3 + 1);
            QCOMPARE(database.Insert(r), QString());
        }
        m_plain = ReadPlainly(m_path);
        QCOMPARE(m_plain.size(), std::size_t{3006});
        m_roles = PlainRoles(m_plain);
        // The archive is what the test is about: retests, interrupted and unfinished ones among them.
        QVERIFY(std::count(m_roles.begin(), m_roles.end(), exam::GroupRole::Retest) > 10);
        QVERIFY(std::count_if(m_plain.begin(), m_plain.end(), [](const Plain& e) { return e.status == QLatin1String("interrupted"); }) > 10);
        QVERIFY(std::count_if(m_plain.begin(), m_plain.end(), [](const Plain& e) { return e.status == QLatin1String("in progress"); }) == 3);
    }

    void theListReadsAsTheFileHoldsIt() {
        std::vector<archive::ExamSummary> rows;
        QCOMPARE(archive::ReadExamSummaries(m_path, rows), QString());
        QCOMPARE(rows.size(), m_plain.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const archive::ExamSummary& r = rows[i];
            const Plain& p = m_plain[i];
            QCOMPARE(r.id, p.id);
            QCOMPARE(r.code, p.code);
            QCOMPARE(r.name, p.name);
            QCOMPARE(r.identifiedAt, sqlbase::WallTimeFromText(p.identifiedAt));
            QCOMPARE(archive::StatusKey(r.status), p.status);
            if (p.status == QLatin1String("complete") && !p.correct.isNull()) {
                QCOMPARE(r.correct, p.correct.toInt());
                QCOMPARE(r.answered, p.answered.toInt());
                if (r.answered > 0) QVERIFY(r.meanSeconds && *r.meanSeconds == p.meanSeconds.toDouble());
            } else {
                // What the recorded tasks give so far.
                int right = 0, answered = 0;
                double seconds = 0;
                for (int k = 1; k <= exam::TaskCount; ++k) {
                    const exam::Outcome o = exam::OutcomeOf(k, p.tasks[static_cast<std::size_t>(k)].Answer);
                    right += exam::IsRight(o);
                    if (exam::IsAnswered(o)) ++answered, seconds += p.tasks[static_cast<std::size_t>(k)].Seconds;
                }
                QCOMPARE(r.correct, p.anyTask ? right : -1);
                QCOMPARE(r.answered, p.anyTask ? answered : -1);
                QCOMPARE(r.meanSeconds.has_value(), answered > 0);
                if (answered > 0) QVERIFY(std::abs(*r.meanSeconds - seconds / answered) < 1e-9);
            }
        }
    }

    void theGroupsNormsAreTheSameToTheBit() {
        std::vector<results::GroupExam> exams;
        QCOMPARE(results::ReadGroupExams(m_path, exams), QString());
        QCOMPARE(exams.size(), m_plain.size());
        for (std::size_t i = 0; i < exams.size(); ++i) {
            QCOMPARE(exams[i].id, m_plain[i].id);
            QVERIFY(exams[i].role == m_roles[i]);
            QVERIFY2(exams[i].tasks == m_plain[i].tasks, qPrintable(QStringLiteral("the tasks of №%1").arg(exams[i].id)));
        }
        std::vector<qint64> all;
        for (const Plain& e : m_plain) all.push_back(e.id);
        const results::LocalGroup group(std::move(exams));
        std::mt19937 shuffle(7);

        // The whole archive, in the archive's order and in another; then every third examination.
        struct Case {
            const char* what;
            std::vector<bool> chosen;
        };
        std::vector<Case> cases = {{"the whole archive", std::vector<bool>(all.size(), true)},
                                   {"every third examination", std::vector<bool>(all.size(), false)}};
        for (std::size_t i = 0; i < all.size(); i += 3) cases[1].chosen[i] = true;
        for (const Case& c : cases) {
            std::vector<qint64> ids;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (c.chosen[i]) ids.push_back(all[i]);
            int plainRetests = 0;
            const exam::GroupCounts expected = PlainCounts(m_plain, m_roles, c.chosen, plainRetests);
            QVERIFY(expected.examinees >= 30);
            for (int order = 0; order < 2; ++order) {
                if (order == 1) std::shuffle(ids.begin(), ids.end(), shuffle);
                int retests = 0;
                const exam::GroupCounts counts = group.Count(ids, &retests);
                const std::string counted = Differences(counts, expected);
                QVERIFY2(counted.empty(), (std::string(c.what) + ": " + counted).c_str());
                QCOMPARE(retests, plainRetests);
                const std::string figures = Differences(exam::Analyse(counts), exam::Analyse(expected));
                QVERIFY2(figures.empty(), (std::string(c.what) + ": " + figures).c_str());
            }
        }
    }

    // The page printed from the command line places an examination in the same group.
    void thePrintedPlacementIsTheWindowsOne() {
        std::vector<bool> all(m_plain.size(), true);
        int retests = 0;
        const exam::GroupStatistics s = exam::Analyse(PlainCounts(m_plain, m_roles, all, retests));
        const auto complete = std::find_if(m_plain.begin(), m_plain.end(), [](const Plain& e) { return e.status == QLatin1String("complete"); });
        QVERIFY(complete != m_plain.end());
        std::optional<archive::ExamRecord> record;
        archive::ResultsDatabase database;
        QCOMPARE(database.Open(m_path, archive::ResultsDatabase::Mode::ReadOnly), QString());
        QCOMPARE(database.Load(complete->id, record), QString());
        QVERIFY(record);
        const QLocale locale(QLocale::Russian, QLocale::Russia);
        const QString placement = results::ArchivePlacement(m_path, *record, locale);
        const std::optional<exam::ScoreNorm> norm = s.NormOf(exam::RawScore(record->tasks));
        QVERIFY(norm);
        QVERIFY2(placement.contains(QStringLiteral("ПР %1").arg(results::Decimal(norm->percentileRank, 1, locale))),
                 qPrintable(placement));
        QVERIFY2(placement.contains(QStringLiteral("по %1 ").arg(s.examinees)), qPrintable(placement));
    }

    // A statement SQLite refuses, or a connection that is not open, says so in the archive's words.
    void aRefusedStatementSaysWhy() {
        sqlbase::Connection connection("refused");
        sqlbase::SqliteOptions options;
        options.readOnly = true;
        QCOMPARE(sqlbase::OpenSqlite(connection, m_path, options), QString());
        sqlbase::SqliteRows rows(connection.Db());
        const QString error = rows.Exec(QStringLiteral("SELECT missing FROM nowhere"));
        QVERIFY2(error.contains(QStringLiteral("nowhere")), qPrintable(error));
        QVERIFY(!rows.Next());
        QCOMPARE(rows.Exec(QStringLiteral("SELECT count(*), sum(seconds) FROM task_result")), QString());
        QVERIFY(rows.Next());
        QSqlQuery plain(connection.Db());
        QVERIFY(plain.exec(QStringLiteral("SELECT count(*), sum(seconds) FROM task_result")) && plain.next());
        QCOMPARE(rows.Integer(0), plain.value(0).toLongLong());
        QVERIFY(rows.Real(1) == plain.value(1).toDouble());
        QVERIFY(!rows.IsNull(1));
        QVERIFY(!rows.Next());
        QCOMPARE(rows.Error(), QString());
        plain.finish();
        plain = QSqlQuery();
        sqlbase::SqliteRows closed(QSqlDatabase{});
        QVERIFY(!closed.Exec(QStringLiteral("SELECT 1")).isEmpty());
        QVERIFY(!closed.Next());
    }
};

QTEST_GUILESS_MAIN(ResultsNormsReadingTest)
#include "results_norms_reading_test.moc"
