// The results window's source of examinations over a real SQLite archive: every read off the UI
// thread, and the one rule for answers: only the answer to the latest request of its kind counts.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "fixture.h"
#include "station/archive/examlisting.h"
#include "station/results/examsource.h"

using archive::ExamStatus;
using results::ExamSource;

namespace {

QDateTime At(int day) { return archive::WallTime(QDate(2024, 4, day), QTime(9, 30, 0)); }

bool Idle(const ExamSource& source) { return QTest::qWaitFor([&] { return !source.Reading(); }, 30000); }

// Until the list and the norms' examinations that follow it have come.
bool AllRead(const ExamSource& source) {
    return QTest::qWaitFor([&] { return !source.Reading() && !source.ReadingGroup(); }, 30000);
}

}  // namespace

class ResultsSourceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    std::vector<archive::ExamRecord> m_records;

private slots:
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        m_records = {
            resultstest::Completed(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."), At(1), 12, 3, 20.0, m_locale),
            resultstest::Unfinished(ExamStatus::InProgress, QStringLiteral("B-2"), QStringLiteral("Петров П.П."), At(2), 3, 4),
            resultstest::Completed(QStringLiteral("C-3"), QStringLiteral("Сидоров С.С."), At(3), 15, 0, 18.0, m_locale),
        };
        resultstest::WriteArchive(m_path, m_records);
    }

    // The list and an examination arrive whole, through the caller's event loop: the reads run on workers.
    void readsWholeAndAnswersThroughTheEventLoop() {
        ExamSource source(m_path, {});
        QSignalSpy lists(&source, &ExamSource::ListRead);
        QSignalSpy exams(&source, &ExamSource::ExamRead);
        source.RequestList();
        source.RequestExam(m_records[1].id);
        // Nothing is answered before the caller's event loop runs again.
        QVERIFY(source.ReadingList() && source.ReadingExam());
        QVERIFY(Idle(source));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0][0].toString(), QString());
        const std::vector<results::ExamListRow> rows = source.TakeRows();
        QCOMPARE(rows.size(), m_records.size());
        QCOMPARE(rows.front().code, QStringLiteral("C-3"));  // newest first
        QCOMPARE(exams.size(), 1);
        QCOMPARE(exams[0][0].toLongLong(), m_records[1].id);
        const auto record = source.TakeExam();
        QVERIFY(record);
        QCOMPARE(record->code, QStringLiteral("B-2"));
        QCOMPARE(record->tasks[3].Answer, exam::AnswerKey[3]);
    }

    // Several requests before any answer: only the last of each kind is answered, whatever order
    // the workers end in.
    void onlyTheLatestRequestIsAnswered() {
        ExamSource source(m_path, {});
        QSignalSpy lists(&source, &ExamSource::ListRead);
        QSignalSpy exams(&source, &ExamSource::ExamRead);
        for (int round = 0; round < 3; ++round) source.RequestList();
        for (const archive::ExamRecord& r : m_records) source.RequestExam(r.id);
        QVERIFY(Idle(source));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(exams.size(), 1);
        QCOMPARE(exams[0][0].toLongLong(), m_records.back().id);
        QCOMPARE(source.TakeExam()->code, QStringLiteral("C-3"));
    }

    void aDroppedExaminationIsNotAnswered() {
        ExamSource source(m_path, {});
        QSignalSpy exams(&source, &ExamSource::ExamRead);
        source.RequestExam(m_records[0].id);
        source.DropExam();
        QVERIFY(!source.ReadingExam());
        QVERIFY(Idle(source));
        QCOMPARE(exams.size(), 0);
        QVERIFY(!source.TakeExam());
    }

    // A scope of its own: a station without a centre stays with its archive, and a change of
    // scope drops what was asked before it.
    void withoutACentreTheScopeStaysAndAChangeDropsAnswers() {
        ExamSource source(m_path, {});
        source.SetScope(results::Scope::AllStations);
        QVERIFY(source.CurrentScope() == results::Scope::ThisStation);
        QSignalSpy lists(&source, &ExamSource::ListRead);
        source.RequestList();
        source.SetScope(results::Scope::ThisStation);
        QVERIFY(Idle(source));
        QCOMPARE(lists.size(), 0);
    }

    // This station's list is answered first, and the examinations of the same read with their
    // tasks and roles for the norms after it: the list is not held up by the tasks.
    void theListComesFirstThenItsExaminationsWithTheirTasks() {
        ExamSource source(m_path, {});
        QStringList order;
        bool groupPendingAtList = false;
        connect(&source, &ExamSource::ListRead, this, [&](const QString& error) {
            order << QStringLiteral("list") + error;
            groupPendingAtList = source.ReadingGroup();
        });
        connect(&source, &ExamSource::GroupRead, this, [&](const QString& error) { order << QStringLiteral("group") + error; });
        source.RequestList();
        QVERIFY(source.ReadingGroup());
        QVERIFY(AllRead(source));
        QCOMPARE(order, (QStringList{QStringLiteral("list"), QStringLiteral("group")}));
        QVERIFY(groupPendingAtList);
        QCOMPARE(source.TakeRows().size(), m_records.size());
        const std::shared_ptr<const results::LocalGroup> group = source.TakeGroup();
        QVERIFY(group);
        QCOMPARE(group->Exams().size(), m_records.size());
        for (const archive::ExamRecord& r : m_records) {
            const auto found = std::find_if(group->Exams().begin(), group->Exams().end(),
                                            [&](const results::GroupExam& e) { return e.id == r.id; });
            QVERIFY(found != group->Exams().end());
            QCOMPARE(found->code, r.code);
            QCOMPARE(found->complete, r.status == ExamStatus::Complete);
            for (int k = 1; k <= exam::TaskCount; ++k) {
                QCOMPARE(found->tasks[k].Answer, r.tasks[k].Answer);
                QCOMPARE(found->tasks[k].Seconds, r.tasks[k].Seconds);
            }
        }
        QVERIFY(group->RoleOf(m_records[0].id) == exam::GroupRole::First);
        QVERIFY(group->RoleOf(m_records[1].id) == exam::GroupRole::NotCounted);
        // The same group as the command line's read of the archive.
        std::vector<results::GroupExam> read;
        QCOMPARE(results::ReadGroupExams(m_path, read), QString());
        const results::LocalGroup alone(std::move(read));
        std::vector<qint64> ids;
        for (const archive::ExamRecord& r : m_records) ids.push_back(r.id);
        QVERIFY(group->Count(ids).byScore == alone.Count(ids).byScore);
        QVERIFY(group->Count(ids).rightByScore == alone.Count(ids).rightByScore);

        // Lists asked for again before any answer: the last one's list and examinations only.
        QSignalSpy lists(&source, &ExamSource::ListRead);
        QSignalSpy groups(&source, &ExamSource::GroupRead);
        for (int round = 0; round < 3; ++round) source.RequestList();
        QVERIFY(AllRead(source));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(groups.size(), 1);
    }

    // The newest examination is read with the list: asked for while the list is handed over, it is
    // answered as soon as the list's handling has returned (not inside it; before anything posted
    // meanwhile, so that the window draws the list and its examination in one frame) without a
    // read of its own; asked for later, it is read as it is then.
    void theNewestExaminationComesWithTheList_data() {
        QTest::addColumn<bool>("duringTheHandover");
        QTest::newRow("asked for as the list arrives") << true;
        QTest::newRow("asked for afterwards") << false;
    }
    void theNewestExaminationComesWithTheList() {
        QFETCH(bool, duringTheHandover);
        ExamSource source(m_path, {});
        QSignalSpy exams(&source, &ExamSource::ExamRead);
        const qint64 newest = m_records.back().id;  // C-3, the latest date
        qsizetype answeredInsideTheList = -1;
        connect(&source, &ExamSource::ListRead, this, [&] {
            if (duringTheHandover) source.RequestExam(newest);
            answeredInsideTheList = exams.size();
        });
        // Posted while the list is handled: it comes after the examination's answer.
        connect(&source, &ExamSource::ListRead, this, [&] {
            QTimer::singleShot(0, &source, [&] { QCOMPARE(exams.size(), duringTheHandover ? 1 : 0); });
        });
        source.RequestList();
        QVERIFY(QTest::qWaitFor([&] { return !source.ReadingList(); }, 30000));
        QCOMPARE(answeredInsideTheList, 0);
        if (!duringTheHandover) {
            source.RequestExam(newest);
            QVERIFY(source.ReadingExam());
            // A read's answer comes through a worker's thread, never in the source's own events.
            QCoreApplication::sendPostedEvents(&source);
            QCOMPARE(exams.size(), 0);
        }
        QVERIFY(AllRead(source));
        QCOMPARE(exams.size(), 1);
        QCOMPARE(exams[0][0].toLongLong(), newest);
        QCOMPARE(exams[0][1].toString(), QString());
        const auto record = source.TakeExam();
        QVERIFY(record);
        QCOMPARE(record->code, QStringLiteral("C-3"));
        QCOMPARE(record->tasks[1].Answer, m_records.back().tasks[1].Answer);
        QCOMPARE(record->report, m_records.back().report);
    }

    // A file that is not an archive: the list says why, and the norms say the same.
    void aListThatCannotBeReadLeavesTheNormsItsError() {
        const QString path = m_dir.filePath(QStringLiteral("not-an-archive.sqlite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        ExamSource source(path, {});
        QSignalSpy lists(&source, &ExamSource::ListRead);
        QSignalSpy groups(&source, &ExamSource::GroupRead);
        source.RequestList();
        QVERIFY(AllRead(source));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(groups.size(), 1);
        QVERIFY(!lists[0][0].toString().isEmpty());
        QCOMPARE(groups[0][0].toString(), lists[0][0].toString());
        QVERIFY(source.TakeGroup()->Exams().empty());
    }

    // The tasks belong to the list's moment: an examination a station keeps between the two
    // reads is in neither.
    void theTasksAreReadFromTheListsSnapshot() {
        const QString path = m_dir.filePath(QStringLiteral("snapshot.sqlite"));
        std::vector<archive::ExamRecord> records = {m_records[0], m_records[2]};
        resultstest::WriteArchive(path, records);
        archive::ListingSnapshot snapshot;
        QCOMPARE(snapshot.Open(path), QString());
        std::vector<archive::ExamSummary> listed;
        QCOMPARE(snapshot.ReadSummaries(listed), QString());
        QCOMPARE(listed.size(), 2u);
        {
            archive::ResultsDatabase station;
            QCOMPARE(station.Open(path), QString());
            archive::ExamRecord later = m_records[1];
            later.id = 0;
            QCOMPARE(station.Insert(later), QString());
        }
        std::vector<qint64> withTasks;
        QCOMPARE(snapshot.ReadTasks([&](qint64 id, const exam::TaskTable&) { withTasks.push_back(id); }), QString());
        QCOMPARE(withTasks, (std::vector<qint64>{listed[1].id, listed[0].id}));
    }

    void anUnknownExaminationOrMissingArchiveIsNoRecordNoError_data() {
        QTest::addColumn<bool>("missing");
        QTest::newRow("no such number") << false;
        QTest::newRow("no archive file") << true;
    }
    void anUnknownExaminationOrMissingArchiveIsNoRecordNoError() {
        QFETCH(bool, missing);
        ExamSource source(missing ? m_dir.filePath(QStringLiteral("none.sqlite")) : m_path, {});
        QSignalSpy exams(&source, &ExamSource::ExamRead);
        QSignalSpy lists(&source, &ExamSource::ListRead);
        source.RequestExam(999);
        source.RequestList();
        QVERIFY(Idle(source));
        QCOMPARE(exams.size(), 1);
        QCOMPARE(exams[0][1].toString(), QString());
        QVERIFY(!source.TakeExam());
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0][0].toString(), QString());
        QCOMPARE(source.TakeRows().size(), missing ? 0u : m_records.size());
    }
};

QTEST_MAIN(ResultsSourceTest)
#include "results_source_test.moc"
