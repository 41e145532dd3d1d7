// What a keystroke in the results window's search box does not do again, over a real SQLite
// archive: Backspace to a text searched before counts no norms anew (the figures are those
// counted for the same rows, the sentence names the text now searched for), and a keystroke that
// keeps the chosen examination copies its charts as they were drawn rather than drawing every
// bar and label again; another examination or another size draws them anew, and what is copied
// looks as the chart freshly drawn does.
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "station/results/examdetail.h"
#include "station/results/examlist.h"
#include "station/results/resultswindow.h"
#include "station/results/statsview.h"

namespace {

QDateTime Day(int day, int hour) { return archive::WallTime(QDate(2024, 3, day), QTime(hour, 0, 0)); }

const results::NormGroup& Group(results::ResultsWindow& window) {
    return *window.findChild<results::NormsPanel*>(QStringLiteral("Norms"))->Group();
}

bool NormsReady(results::ResultsWindow& window) {
    return QTest::qWaitFor([&] { return Group(window).Ready(); }, 30000);
}

QImage Picture(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class ResultsKeysTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    std::vector<archive::ExamRecord> m_records;

private slots:
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        // К-0..К-39 on 1..20 March, i % 20 right: "1" finds К-1, К-10..К-19, К-21 and К-31, "12"
        // К-12 alone.
        for (int i = 0; i < 40; ++i)
            m_records.push_back(resultstest::Completed(QStringLiteral("К-%1").arg(i), QStringLiteral("Обследуемый %1").arg(i),
                                                       Day(1 + i / 2, 9 + i % 2), i % 20, 0, 12.0, m_locale));
        resultstest::WriteArchive(m_path, m_records);
    }

    void backspaceCountsNoNormsAgain() {
        results::ResultsWindow window(m_path, m_locale);
        window.show();
        QVERIFY(resultstest::Settled(window));
        QVERIFY(NormsReady(window));
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        const int atOpen = Group(window).Countings();
        struct Seen {
            int rows, examinees;
        };
        std::vector<Seen> typed;
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2}) {
            QTest::keyClick(filter, key);
            QVERIFY(NormsReady(window));
            typed.push_back({window.Model()->rowCount(), Group(window).Statistics().examinees});
        }
        QCOMPARE(filter->text(), QStringLiteral("12"));
        QCOMPARE(typed[0].rows, 13);
        QCOMPARE(typed[1].examinees, 1);
        const int counted = Group(window).Countings();
        QCOMPARE(counted - atOpen, 2);

        QTest::keyClick(filter, Qt::Key_Backspace);
        QVERIFY(NormsReady(window));
        QCOMPARE(window.Model()->rowCount(), typed[0].rows);
        QCOMPARE(Group(window).Statistics().examinees, typed[0].examinees);
        QCOMPARE(Group(window).Description().search, QStringLiteral("1"));
        QTest::keyClick(filter, Qt::Key_Backspace);
        QVERIFY(NormsReady(window));
        QCOMPARE(window.Model()->rowCount(), 40);
        QCOMPARE(Group(window).Statistics().examinees, 40);
        QCOMPARE(Group(window).Description().search, QString());
        QCOMPARE(Group(window).Countings(), counted);

        // A text that leaves the rows of one counted before is not counted either: every code has
        // "к-".
        QTest::keyClick(filter, Qt::Key_K);  // no Latin k in the archive: no rows
        QVERIFY(NormsReady(window));
        QCOMPARE(window.Model()->rowCount(), 0);
        const int none = Group(window).Countings();
        QTest::keyClick(filter, Qt::Key_Backspace);
        QVERIFY(NormsReady(window));
        filter->setText(QStringLiteral("к-"));
        QVERIFY(NormsReady(window));
        QCOMPARE(window.Model()->rowCount(), 40);
        QCOMPARE(Group(window).Countings(), none);
        QCOMPARE(Group(window).Description().search, QStringLiteral("к-"));
    }

    void aKeystrokeCopiesTheChartsItDoesNotChange() {
        results::ResultsWindow window(m_path, m_locale);
        // Wide enough for the norms' sentence on one line whatever is searched for.
        window.resize(1900, 900);
        window.show();
        QVERIFY(resultstest::Settled(window));
        const qint64 chosen = m_records[12].id;
        window.SelectExam(chosen);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == chosen; }, 30000));
        QVERIFY(NormsReady(window));
        auto* times = window.findChild<results::ChartView*>(QStringLiteral("TaskTimesChart"));
        auto* path = window.findChild<results::ChartView*>(QStringLiteral("PathChart"));
        QVERIFY(times && path);
        const QImage timesBefore = Picture(times);
        const QImage pathBefore = Picture(path);
        const QSize size = times->size();
        const int timesDrawn = times->Drawn(), pathDrawn = path->Drawn();

        // "обследуемый" keeps every row: К-12 stays chosen, the sentence above it changes.
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        filter->setText(QStringLiteral("обследуемый"));
        QVERIFY(NormsReady(window));
        QCOMPARE(window.Shown()->id, chosen);
        window.grab();  // the whole window drawn again, as one laid out anew is
        QCOMPARE(times->size(), size);
        QCOMPARE(times->Drawn(), timesDrawn);
        QCOMPARE(path->Drawn(), pathDrawn);
        QCOMPARE(Picture(times), timesBefore);
        QCOMPARE(Picture(path), pathBefore);

        // The copy looks as the chart drawn by a view that never drew it.
        results::ChartView fresh(results::ChartView::Kind::TaskTimes);
        fresh.resize(size);
        fresh.SetRecord(&*window.Shown());
        QCOMPARE(Picture(&fresh), timesBefore);

        // Another size and another examination are drawn anew.
        window.resize(1700, 900);
        QVERIFY(QTest::qWaitFor([&] { return times->size() != size; }, 5000));
        window.grab();
        QVERIFY(times->Drawn() > timesDrawn);
        const int resized = times->Drawn();
        window.SelectExam(m_records[13].id);
        QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == m_records[13].id; }, 30000));
        const QImage other = Picture(times);
        QCOMPARE(times->Drawn(), resized + 1);
        QVERIFY(other != timesBefore);
    }
};

QTEST_MAIN(ResultsKeysTest)
#include "results_keys_test.moc"
