// The results window's norms over a real SQLite archive: the group is the list as narrowed, the
// retests are marked and left out, the chosen examination is placed in the group with the group
// named, a group below 30 gets no ranks, and the statistics are shown and exported.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "station/results/datebound.h"
#include "station/results/examlist.h"
#include "station/results/resultswindow.h"
#include "station/results/statsview.h"

using results::ExamListModel;
using results::NormsPanel;

namespace {

QDateTime Day(int day, int hour) { return archive::WallTime(QDate(2024, 3, day), QTime(hour, 0, 0)); }

}  // namespace

class ResultsStatsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    std::vector<archive::ExamRecord> m_records;

    static NormsPanel* Panel(results::ResultsWindow& window) {
        return window.findChild<NormsPanel*>(QStringLiteral("Norms"));
    }
    static bool Settled(results::ResultsWindow& window) {
        return QTest::qWaitFor([&] { return Panel(window) && Panel(window)->Group()->Ready(); }, 30000);
    }
    static QString Placement(results::ResultsWindow& window) {
        return window.findChild<QLabel*>(QStringLiteral("Placement"))->text();
    }

private slots:
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        // Examinee Н-i (0..35) on 1 March + i/2 days with i % 20 right: scores 0..15 twice, 16..19
        // once. Н-0 and Н-1 come back on 25 March with 20 right (retests); Н-99 was interrupted.
        for (int i = 0; i < 36; ++i)
            m_records.push_back(resultstest::Completed(QStringLiteral("Н-%1").arg(i), QStringLiteral("Обследуемый %1").arg(i),
                                                       Day(1 + i / 2, 9 + i % 2), i % 20, 0, 12.0, m_locale));
        for (int i = 0; i < 2; ++i)
            m_records.push_back(resultstest::Completed(QStringLiteral("Н-%1").arg(i), QStringLiteral("Обследуемый %1").arg(i),
                                                       Day(25, 9 + i), 20, 0, 8.0, m_locale));
        m_records.push_back(resultstest::Unfinished(archive::ExamStatus::Interrupted, QStringLiteral("Н-99"),
                                                    QStringLiteral("Прерванный П.П."), Day(26, 9), 5, 6));
        resultstest::WriteArchive(m_path, m_records);
    }

    void placesTheChosenExaminationInTheGroupItNames() {
        results::ResultsWindow window(m_path, m_locale);
        window.show();
        QVERIFY(Settled(window));
        const results::NormGroup& group = *Panel(window)->Group();
        QCOMPARE(group.Statistics().examinees, 36);
        QCOMPARE(group.Description().retests, 2);

        // Н-10 has 10 right: 20 below, 2 equal → PR = 100 (20 + 1) / 36 = 58.3, stanine 5,
        // T = 50 + 10 z(0.5833) = 52.1.
        window.SelectExam(m_records[10].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[10].id; }, 30000));
        QCOMPARE(Placement(window), QStringLiteral("Сырой балл 10 из 20 · ПР 58,3 · стэнайн 5 · T 52,1 — по 36 "
                                                   "завершённым обследованиям этой станции, 01.03.2024–18.03.2024"));
        QCOMPARE(Panel(window)->Placement(), Placement(window));

        // The printed page says the same, under the examinee.
        const QString pdf = m_dir.filePath(QStringLiteral("page.pdf"));
        QCOMPARE(window.SavePdf(pdf), QString());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (text.waitForStarted(10000)) {
            QVERIFY(text.waitForFinished(30000));
            const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
            QVERIFY2(page.contains(QStringLiteral("ПР 58,3 · стэнайн 5 · T 52,1")), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("по 36 завершённым обследованиям этой станции")), qPrintable(page));
        } else {
            qWarning("pdftotext is not installed: the page's text is not checked");
        }

        // The retests are marked in the list and said so when chosen.
        const ExamListModel& model = *window.Model();
        int marked = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, ExamListModel::StatusColumn), Qt::DisplayRole).toString() ==
                QStringLiteral("повторное"))
                ++marked;
        QCOMPARE(marked, 2);
        window.SelectExam(m_records[36].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[36].id; }, 30000));
        QVERIFY2(Placement(window).contains(QStringLiteral("Повторное обследование")), qPrintable(Placement(window)));
        QVERIFY2(Placement(window).startsWith(QStringLiteral("Сырой балл 20 из 20 · ПР 100,0 · стэнайн 9")),
                 qPrintable(Placement(window)));

        // An interrupted examination has no score to place.
        window.SelectExam(m_records[38].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[38].id; }, 30000));
        QVERIFY2(Placement(window).startsWith(QStringLiteral("Обследование не завершено")), qPrintable(Placement(window)));
    }

    // The list is shown as soon as it is read, before the norms: they follow from the same read
    // of the archive and are placed beside the chosen examination.
    void theListIsShownBeforeTheNormsAndTheNormsFollow() {
        results::ResultsWindow window(m_path, m_locale);
        int rowsAtList = -1;
        bool normsAtList = true;
        connect(&window, &results::ResultsWindow::ListRead, this, [&] {
            rowsAtList = window.Model()->rowCount();
            normsAtList = Panel(window)->Group()->Ready();
        });
        window.show();
        QVERIFY(Settled(window));
        QCOMPARE(rowsAtList, static_cast<int>(m_records.size()));
        QVERIFY(!normsAtList);
        QCOMPARE(Panel(window)->Group()->Statistics().examinees, 36);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown().has_value(); }, 30000));
        // The newest is the interrupted one: no score, but the group it would be placed in.
        QVERIFY2(Placement(window).startsWith(QStringLiteral("Обследование не завершено")), qPrintable(Placement(window)));
        QVERIFY2(Placement(window).contains(QStringLiteral("по 36 завершённым обследованиям")), qPrintable(Placement(window)));
    }

    // A keystroke changes the placement once, from the sentence of the old narrowing straight to
    // that of the new one: no "вычисляются" in between to lay the window out twice.
    void aKeystrokeGoesFromOneSentenceToTheNext() {
        results::ResultsWindow window(m_path, m_locale);
        window.show();
        QVERIFY(Settled(window));
        window.SelectExam(m_records[10].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[10].id; }, 30000));
        const QString before = Placement(window);
        QVERIFY2(before.startsWith(QStringLiteral("Сырой балл 10 из 20 · ПР")), qPrintable(before));
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        filter->setText(QStringLiteral("н"));
        QCOMPARE(Placement(window), before);
        QVERIFY(Settled(window));
        QVERIFY(QTest::qWaitFor([&] { return Placement(window).contains(QStringLiteral("отбор «н»")); }, 30000));
        QVERIFY2(Placement(window).startsWith(QStringLiteral("Сырой балл 10 из 20 · ПР 58,3")), qPrintable(Placement(window)));
    }

    void narrowingTheListNarrowsTheGroupAndBelowThirtyThereAreNoRanks() {
        results::ResultsWindow window(m_path, m_locale);
        window.show();
        QVERIFY(Settled(window));
        window.SelectExam(m_records[10].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[10].id; }, 30000));

        // From 10 March: Н-18..Н-35 are the group's 18; the retests of Н-0 and Н-1 on 25 March are
        // in the list and still retests, though their first examinations are not shown.
        auto* from = window.findChild<results::DateBoundEdit*>(QStringLiteral("DateFrom"));
        from->SetDate(QDate(2024, 3, 10));
        QVERIFY(Settled(window));
        QCOMPARE(Panel(window)->Group()->Statistics().examinees, 18);
        QCOMPARE(Panel(window)->Group()->Description().retests, 2);
        from->SetDate({});
        // Н-10 left the list with the dates: choose it again.
        window.SelectExam(m_records[10].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[10].id; }, 30000));

        // "н-1" finds Н-1 and Н-10..Н-19 (and Н-1's retest): 11 in the group.
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        // Typed one character at a time (QTest types no Cyrillic).
        for (const QString& typed : {QStringLiteral("н"), QStringLiteral("н-"), QStringLiteral("н-1")}) filter->setText(typed);
        QVERIFY(Settled(window));
        QCOMPARE(Panel(window)->Group()->Statistics().examinees, 11);
        QVERIFY2(Placement(window).startsWith(QStringLiteral("Сырой балл 10 из 20. Для норм слишком мало обследований")),
                 qPrintable(Placement(window)));
        QVERIFY2(Placement(window).contains(QStringLiteral("по 11 завершённым обследованиям этой станции")),
                 qPrintable(Placement(window)));
        QVERIFY2(!Placement(window).contains(QStringLiteral("ПР")), qPrintable(Placement(window)));
        QVERIFY(Panel(window)->Group()->Statistics().norms.empty());

        // The statistics of the narrowed group and their export.
        const QTableWidget* tasks = Panel(window)->View()->Tasks();
        QCOMPARE(tasks->rowCount(), 20);
        // Of the eleven, scores 1 and 10..19: task 20 right for nobody, task 1 for everyone.
        QCOMPARE(tasks->item(19, 6)->text(), QStringLiteral("слишком трудное"));
        QCOMPARE(tasks->item(0, 6)->text(), QStringLiteral("слишком лёгкое"));
        const QString csv = m_dir.filePath(QStringLiteral("norms.csv"));
        QCOMPARE(Panel(window)->ExportStatistics(csv), QString());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("по 11 завершённым обследованиям этой станции")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("отбор «н-1»")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Для норм слишком мало")), qPrintable(text));

        filter->clear();
        QVERIFY(Settled(window));
        QCOMPARE(Panel(window)->Group()->Statistics().examinees, 36);
    }
};

QTEST_MAIN(ResultsStatsTest)
#include "results_stats_test.moc"
