// The results window's source of examinations over a real SQLite archive: every read off the UI
// thread, and the one rule for answers: only the answer to the latest request of its kind counts.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "station/results/examsource.h"

using archive::ExamStatus;
using results::ExamSource;

namespace {

QDateTime At(int day) { return archive::WallTime(QDate(2024, 4, day), QTime(9, 30, 0)); }

bool Idle(const ExamSource& source) { return QTest::qWaitFor([&] { return !source.Reading(); }, 30000); }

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
