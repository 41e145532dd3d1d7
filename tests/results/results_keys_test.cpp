// What a keystroke in the results window's search box does not do again, over a real SQLite
// archive: Backspace to a text searched before counts no norms anew (the figures are those
// counted for the same rows, the sentence names the text now searched for), and a keystroke that
// keeps the chosen examination copies its charts as they were drawn rather than drawing every
// bar and label again; another examination or another size draws them anew, and what is copied
// looks as the chart freshly drawn does. Thousands of examinations are counted off the UI thread,
// and the figures shown are always those of the latest narrowing.
#include <QImage>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "exam/constants.h"
#include "fixture.h"
#include "station/results/examdetail.h"
#include "station/results/examlist.h"
#include "station/results/listcells.h"
#include "station/results/normsource.h"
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
        // Two unfinished ones (their score greyed in the list), one with a name too long for its
        // column.
        m_records.push_back(resultstest::Unfinished(archive::ExamStatus::Interrupted, QStringLiteral("К-прерв"),
                                                    QStringLiteral("Прерванный П.П."), Day(21, 9), 5, 6));
        m_records.push_back(resultstest::Unfinished(
            archive::ExamStatus::InProgress, QStringLiteral("К-идёт"),
            QStringLiteral("Константинопольская-Задунайская Александра-Антуанетта Вильгельмовна"), Day(21, 10), 2, 3));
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
        QCOMPARE(window.Model()->rowCount(), static_cast<int>(m_records.size()));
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
        QCOMPARE(window.Model()->rowCount(), static_cast<int>(m_records.size()));
        QCOMPARE(Group(window).Countings(), none);
        QCOMPARE(Group(window).Description().search, QStringLiteral("к-"));
    }

    void manyExaminationsAreCountedAsideAndTheLatestNarrowingWins() {
        // 5000 first examinations, examinee i with i % 21 right; the first ten score 0..9.
        std::vector<results::GroupExam> exams(5000);
        std::vector<qint64> all, first10;
        for (int i = 0; i < 5000; ++i) {
            results::GroupExam& e = exams[static_cast<std::size_t>(i)];
            e.id = i + 1;
            e.code = QStringLiteral("Г-%1").arg(i);
            e.identifiedAt = Day(1 + i % 28, 9);
            e.complete = true;
            e.role = exam::GroupRole::First;
            for (int k = 1; k <= exam::TaskCount; ++k)
                e.tasks[k] = {10.0 + k, k <= i % 21 ? exam::AnswerKey[k] : exam::NoAnswer};
            all.push_back(e.id);
            if (i < 10) first10.push_back(e.id);
        }
        auto local = std::make_shared<const results::LocalGroup>(exams);
        results::NormGroup group({});
        group.SetLocal(local, {});
        const auto countNow = [&] { QCoreApplication::sendPostedEvents(&group, QEvent::MetaCall); };
        countNow();
        group.Narrow(false, all, {});
        countNow();
        // Being counted: the sentence shown stays until the figures are there.
        QVERIFY(group.Recounting());
        QVERIFY(!group.Ready());
        const int before = group.Countings();
        // Narrowed again before that count is done: ten are counted at once and shown.
        group.Narrow(false, first10, {{}, {}, QStringLiteral("г-")});
        countNow();
        QVERIFY(group.Ready());
        QCOMPARE(group.Statistics().examinees, 10);
        QCOMPARE(group.Description().search, QStringLiteral("г-"));
        // The count of all 5000 arrives later and changes nothing shown; it is kept.
        QVERIFY(QTest::qWaitFor([&] { return group.Countings() == before + 2; }, 30000));
        QCOMPARE(group.Statistics().examinees, 10);
        QCOMPARE(group.Statistics().mean, exam::Analyse(local->Count(first10)).mean);
        group.Narrow(false, all, {});
        countNow();
        QVERIFY(group.Ready());
        QCOMPARE(group.Countings(), before + 2);
        const exam::GroupStatistics whole = exam::Analyse(local->Count(all));
        QCOMPARE(group.Statistics().examinees, 5000);
        QCOMPARE(group.Statistics().mean, whole.mean);
        QCOMPARE(group.Statistics().distribution, whole.distribution);
    }

    // The list's cells copied as kept look exactly as the style draws them: selected, current,
    // alternate, greyed and cut short; a keystroke that brings rows back draws none of them anew.
    void theListsCellsAreCopiedAsTheStyleDrawsThem() {
        results::ResultsWindow window(m_path, m_locale);
        window.resize(1200, 800);
        window.show();
        QVERIFY(resultstest::Settled(window));
        QTableView* list = window.List();
        auto* cells = dynamic_cast<results::ListCellDelegate*>(list->itemDelegate());
        QVERIFY(cells);
        // The long name is in the list's first rows (the newest), its column narrower than it.
        window.SelectExam(m_records[38].id);
        QVERIFY(resultstest::Settled(window));
        QStyledItemDelegate plain;
        const auto drawnBy = [&](QAbstractItemDelegate* delegate) {
            list->setItemDelegate(delegate);
            return Picture(list->viewport());
        };
        const QImage asStyled = drawnBy(&plain);
        QCOMPARE(drawnBy(cells), asStyled);
        QCOMPARE(drawnBy(cells), asStyled);  // now copied
        QVERIFY(cells->Drawn() > 0);

        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        QTest::keyClick(filter, Qt::Key_1);
        QVERIFY(resultstest::Settled(window));
        const QImage narrowed = Picture(list->viewport());
        QCOMPARE(drawnBy(&plain), narrowed);
        list->setItemDelegate(cells);
        QTest::keyClick(filter, Qt::Key_Backspace);
        QVERIFY(resultstest::Settled(window));
        const int drawn = cells->Drawn();
        const QImage back = Picture(list->viewport());
        QCOMPARE(cells->Drawn(), drawn);
        QCOMPARE(drawnBy(&plain), back);
        list->setItemDelegate(cells);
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
