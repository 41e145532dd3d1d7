// The results window's list and window over real SQLite archives: sorting, narrowing, statuses,
// unfinished examinations, an empty and a damaged archive, the CSV of the narrowed list, and a
// station writing beside the open window.
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "station/archive/csvexport.h"
#include "station/results/datebound.h"
#include "station/results/examlist.h"
#include "station/results/resultswindow.h"

using archive::ExamStatus;
using results::ExamListModel;

namespace {

// Fixes the month, March 2024, so that a test names only the day and hour. Expected texts such as
// "01.03.2024 09:00:00" and date bounds such as QDate(2024, 3, 7) depend on it.
QDateTime At(int day, int hour) { return archive::WallTime(QDate(2024, 3, day), QTime(hour, 0, 0)); }

// Reads the cells as displayed, top to bottom. Because rowCount() counts the rows left after
// narrowing, one comparison checks both which rows remain and in what order they stand.
QStringList Column(const ExamListModel& model, int column) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, column), Qt::DisplayRole).toString();
    return values;
}

// Fingerprints the file's bytes, so two calls tell whether anything was written to it in between.
// It covers the one file at path, and a file that cannot be opened gives an empty array instead of
// an error.
QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// QTest runs initTestCase once before the other slots, and they share the archive it writes. The
// shared archive is only read after that: a test that needs an empty, damaged or growing one makes
// its own temporary directory, so the tests do not depend on their order.
class ResultsListTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    // Passed to every model and window here, since the expected texts hang on it: "15,00" with a
    // decimal comma, dates as 01.03.2024.
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    // Kept in the order written to the archive, which is not the order of time: E-5 is written
    // last but dated 3 March. Tests pick records by position, [1] being b-2 and [2] C-3, so a new
    // record belongs at the end.
    std::vector<archive::ExamRecord> m_records;

private slots:
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        // The five differ on purpose: codes in both cases, three statuses, one without a mistake
        // (b-2) and one without any answer (E-5). Expected rows throughout the class are worked
        // out from these values, so changing one name, day or count shifts several tests.
        m_records = {
            resultstest::Completed(QStringLiteral("A-1"), QStringLiteral("Иванов И.И."), At(1, 9), 12, 3, 20.0, m_locale),
            resultstest::Completed(QStringLiteral("b-2"), QStringLiteral("Петров П.П."), At(5, 10), 15, 0, 18.0, m_locale),
            resultstest::Unfinished(ExamStatus::Interrupted, QStringLiteral("C-3"), QStringLiteral("Сидорова А.Б."), At(7, 11), 4, 5),
            resultstest::Unfinished(ExamStatus::InProgress, QStringLiteral("D-4"), QStringLiteral("Яковлев Я.Я."), At(9, 12), 2, 3),
            resultstest::Completed(QStringLiteral("E-5"), QStringLiteral("Абрамов А.А."), At(3, 8), 0, 0, 21.0, m_locale),
        };
        resultstest::WriteArchive(m_path, m_records);
    }

    void readsNewestFirstWithStatusesAndScores() {
        std::vector<results::ExamListRow> rows;
        // The reading calls return their error as text, and an empty string means success.
        // Comparing with QString() therefore prints the message itself when the read fails.
        QCOMPARE(results::ReadExamList(m_path, rows), QString());
        ExamListModel model(m_locale);
        model.SetRows(std::move(rows));
        // No sort() has been called, so this is the list's starting order: D-4 of 9 March first,
        // A-1 of 1 March last. The columns below are listed in the same row order.
        QCOMPARE(Column(model, ExamListModel::CodeColumn),
                 (QStringList{"D-4", "C-3", "b-2", "E-5", "A-1"}));
        QCOMPARE(Column(model, ExamListModel::StatusColumn),
                 (QStringList{"идёт", "прервано", "завершено", "завершено", "завершено"}));
        // Completed: the stored score; unfinished: what the recorded tasks give; none answered: no mean.
        QCOMPARE(Column(model, ExamListModel::ScoreColumn),
                 (QStringList{"отвечено 2", "4 из 4", "15 из 15", "0 из 0", "12 из 15"}));
        // E-5 answered nothing, so its cell is empty and not "0,00". An unfinished examination
        // still has a mean over what it answered.
        QCOMPARE(Column(model, ExamListModel::MeanColumn),
                 (QStringList{"15,00", "25,00", "18,00", "", "20,00"}));
        QCOMPARE(model.data(model.index(4, ExamListModel::DateColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("01.03.2024 09:00:00"));
        // What an unfinished examination recorded is greyed, a result is not.
        QVERIFY(model.data(model.index(1, ExamListModel::ScoreColumn), Qt::ForegroundRole).isValid());
        // Row 1 is the interrupted C-3 and row 2 the completed b-2, by the order checked above.
        QVERIFY(!model.data(model.index(2, ExamListModel::ScoreColumn), Qt::ForegroundRole).isValid());
    }

    // Column and order travel as int because QTest wants each value to have exactly its column's
    // type; the test casts the order back to Qt::SortOrder.
    void sortsByEveryColumn_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("date up") << int(ExamListModel::DateColumn) << int(Qt::AscendingOrder)
                                 << QStringList{"A-1", "E-5", "b-2", "C-3", "D-4"};
        QTest::newRow("code up, case aside") << int(ExamListModel::CodeColumn) << int(Qt::AscendingOrder)
                                             << QStringList{"A-1", "b-2", "C-3", "D-4", "E-5"};
        // Follows the surnames: Абрамов, Иванов, Петров, Сидорова, Яковлев.
        QTest::newRow("name up") << int(ExamListModel::NameColumn) << int(Qt::AscendingOrder)
                                 << QStringList{"E-5", "A-1", "b-2", "C-3", "D-4"};
        // Three rows share the status "завершено", so this also fixes how ties fall: E-5, b-2, A-1
        // is the descending order of the number column. By date b-2 would stand before E-5.
        QTest::newRow("status down") << int(ExamListModel::StatusColumn) << int(Qt::DescendingOrder)
                                     << QStringList{"C-3", "D-4", "E-5", "b-2", "A-1"};
        // Sorted by the count of correct answers: 15, 12, 4, 0. D-4 is still running and shows
        // only how many were answered, so it ranks below even the 0 of E-5.
        QTest::newRow("score down") << int(ExamListModel::ScoreColumn) << int(Qt::DescendingOrder)
                                    << QStringList{"b-2", "A-1", "C-3", "E-5", "D-4"};
        // A missing mean ranks below every number: E-5, then 15, 18, 20 and 25.
        QTest::newRow("mean up, none first") << int(ExamListModel::MeanColumn) << int(Qt::AscendingOrder)
                                             << QStringList{"E-5", "D-4", "b-2", "A-1", "C-3"};
        // The number follows the order of writing, not the date. E-5 was written last and leads
        // here, though three examinations are later than its 3 March.
        QTest::newRow("number down") << int(ExamListModel::NumberColumn) << int(Qt::DescendingOrder)
                                     << QStringList{"E-5", "D-4", "C-3", "b-2", "A-1"};
    }
    void sortsByEveryColumn() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, codes);
        std::vector<results::ExamListRow> rows;
        QCOMPARE(results::ReadExamList(m_path, rows), QString());
        ExamListModel model(m_locale);
        model.SetRows(std::move(rows));
        model.sort(column, static_cast<Qt::SortOrder>(order));
        QCOMPARE(Column(model, ExamListModel::CodeColumn), codes);
    }

    // A null QDate leaves that side of the range open, and an empty text matches every row. The
    // expected codes stand newest first, as no sort has been asked for yet.
    void narrowsByTextAndDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("everything") << QString() << QDate() << QDate()
                                    << QStringList{"D-4", "C-3", "b-2", "E-5", "A-1"};
        QTest::newRow("code, other case") << "B-2" << QDate() << QDate() << QStringList{"b-2"};
        QTest::newRow("part of a Cyrillic name, lower case") << "петр" << QDate() << QDate()
                                                             << QStringList{"b-2"};
        QTest::newRow("initials of several") << "а." << QDate() << QDate()
                                             << QStringList{"C-3", "E-5"};
        // Both bounds fall on days that have an examination: E-5 on the 3rd at 08:00 and C-3 on
        // the 7th at 11:00. The upper bound thus has to take in the whole day, not just its
        // midnight.
        QTest::newRow("dates inclusive") << QString() << QDate(2024, 3, 3) << QDate(2024, 3, 7)
                                         << QStringList{"C-3", "b-2", "E-5"};
        QTest::newRow("from only") << QString() << QDate(2024, 3, 6) << QDate() << QStringList{"D-4", "C-3"};
        // Both conditions must hold. The letter alone also finds Сидорова, but her examination of
        // 7 March lies past the upper bound.
        QTest::newRow("text and dates") << "а" << QDate() << QDate(2024, 3, 4) << QStringList{"E-5", "A-1"};
        QTest::newRow("nothing matches") << "zzz" << QDate() << QDate() << QStringList{};
    }
    void narrowsByTextAndDates() {
        QFETCH(QString, text);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, codes);
        std::vector<results::ExamListRow> rows;
        QCOMPARE(results::ReadExamList(m_path, rows), QString());
        ExamListModel model(m_locale);
        model.SetRows(std::move(rows));
        model.SetFilterText(text);
        model.SetDateRange(from, to);
        QCOMPARE(Column(model, ExamListModel::CodeColumn), codes);
        // Sorting keeps the narrowing.
        model.sort(ExamListModel::CodeColumn, Qt::AscendingOrder);
        QStringList sorted = codes;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) {
                      // Case is folded before comparing, so that b-2 goes between A-1 and C-3 as
                      // the model puts it, whatever the collation makes of small letters.
                      return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
                  });
        QCOMPARE(Column(model, ExamListModel::CodeColumn), sorted);
    }

    // Typed, corrected and pasted texts narrow the list as a fresh list narrowed by the same text
    // does: the narrowing within the shown rows while the text grows, and the rows of a text
    // searched before (Backspace), lose and keep nothing else, also once the dates, the sort or
    // the rows themselves have changed in between. A step "@4" narrows the dates from 4 March on,
    // "@" opens them again, "#" sorts by code, "~" reads the rows again without the first.
    void narrowingAsTheTextChangesIsNarrowingAnew_data() {
        // The steps of a row run in sequence on one model, so each starts from what the earlier
        // ones left. A search text here cannot begin with "@" or be just "#" or "~", since those
        // are taken as commands.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("typed on") << QStringList{"п", "пе", "пет", "петр"};
        // "а" shows C-3, E-5 and A-1, "а." only C-3 and E-5. Going back to "а" has to bring A-1 in
        // again, which a search among the shown rows alone could not do.
        QTest::newRow("typed, then corrected") << QStringList{"а", "а.", "а", "", "я", "яа"};
        // "в" is shorter than "ов" and "а." does not contain "в", so neither may be looked for
        // only among the rows shown before it.
        QTest::newRow("a text that does not hold the last") << QStringList{"ов", "в", "а.", "б."};
        QTest::newRow("within the dates") << QStringList{"@4", "а", "а.", "", "а"};
        // "а." first finds C-3 and E-5. From 4 March on E-5 of the 3rd drops out, and once the
        // dates are open the same text must find both again, so rows remembered under other dates
        // may not be reused.
        QTest::newRow("back to a text after the dates changed") << QStringList{"а", "а.", "@4", "а", "", "@", "а."};
        QTest::newRow("back to a text after sorting") << QStringList{"о", "ов", "#", "о", ""};
        QTest::newRow("back to a text after a reload") << QStringList{"а", "а.", "~", "а", ""};
    }
    // Runs two models side by side: one lives through all the steps, the other is built anew after
    // each step from the current rows, sort, dates and text. They must show the same codes in the
    // same order after every step, not just at the end.
    void narrowingAsTheTextChangesIsNarrowingAnew() {
        QFETCH(QStringList, steps);
        std::vector<results::ExamListRow> rows;
        QCOMPARE(results::ReadExamList(m_path, rows), QString());
        ExamListModel typed(m_locale);
        // Handed over without std::move, unlike in the other tests, because the same rows also
        // feed each fresh model and the reload step.
        typed.SetRows(rows);
        QDate from;
        bool byCode = false;
        QString text;
        for (const QString& step : steps) {
            if (step.startsWith(u'@')) {
                // "@4" gives 4 March 2024; a bare "@" gives a null date, which opens the range.
                from = step.size() > 1 ? QDate(2024, 3, step.mid(1).toInt()) : QDate();
                typed.SetDateRange(from, {});
            } else if (step == u'#') {
                // Remembered for the rest of the steps, because the long-lived model keeps its
                // sort through later texts and reloads and the fresh one has to be given it each
                // time.
                byCode = true;
                typed.sort(ExamListModel::CodeColumn, Qt::AscendingOrder);
            } else if (step == u'~') {
                rows.erase(rows.begin());
                typed.SetRows(rows);
            } else {
                text = step;
                typed.SetFilterText(text);
            }
            ExamListModel fresh(m_locale);
            fresh.SetRows(rows);
            if (byCode) fresh.sort(ExamListModel::CodeColumn, Qt::AscendingOrder);
            // These settings are the whole state a step can change. A new kind of step needs its
            // value kept outside the loop and applied here too, or the two models would differ for
            // no fault of the list.
            fresh.SetDateRange(from, {});
            fresh.SetFilterText(text);
            QCOMPARE(Column(typed, ExamListModel::CodeColumn), Column(fresh, ExamListModel::CodeColumn));
        }
    }

    // A record read elsewhere (a centre's store) gets the row the archive's own list gives it.
    void rowOfARecordCountsAsTheArchiveDoes() {
        std::vector<results::ExamListRow> rows;
        QCOMPARE(results::ReadExamList(m_path, rows), QString());
        archive::ResultsDatabase db;
        QCOMPARE(db.Open(m_path, archive::ResultsDatabase::Mode::ReadOnly), QString());
        QCOMPARE(rows.size(), m_records.size());
        for (const results::ExamListRow& listed : rows) {
            std::optional<archive::ExamRecord> record;
            QCOMPARE(db.Load(listed.id, record), QString());
            QVERIFY(record);
            const results::ExamListRow row = results::ListRowOf(*record);
            // The code goes into each failure message, since the loop would otherwise not tell
            // which of the five records differs.
            const QByteArray which = listed.code.toUtf8();
            QVERIFY2(row.id == listed.id && row.code == listed.code && row.status == listed.status, which);
            QVERIFY2(row.identifiedAt == listed.identifiedAt && row.sortTime == listed.sortTime, which);
            QVERIFY2(row.correct == listed.correct && row.answered == listed.answered, which);
            // Whether there is a mean is compared first, so that both optionals are known to be
            // filled before they are dereferenced below. For E-5 both are empty and the numbers
            // are skipped.
            QVERIFY2(row.meanSeconds.has_value() == listed.meanSeconds.has_value(), which);
            // A small tolerance, because a mean worked out by two routes may differ in its last
            // binary digits.
            if (row.meanSeconds) QVERIFY2(qAbs(*row.meanSeconds - *listed.meanSeconds) < 1e-9, which);
            QVERIFY2(row.codeKey == listed.codeKey && row.nameKey == listed.nameKey, which);
        }
    }

    // A single station has no centre to choose: no choice, no station column, nothing changes.
    void withoutACentreThereIsOnlyThisStation() {
        results::ResultsWindow window(m_path, m_locale);
        QVERIFY(resultstest::Settled(window));
        QVERIFY(!window.HasCentre());
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("Scope")));
        QVERIFY(window.List()->isColumnHidden(ExamListModel::StationColumn));
        // Asking for all stations is ignored here: the scope stays, the rows stay, and no reading
        // is started, which is why Reading() is checked at once without waiting.
        window.SetScope(results::ResultsWindow::Scope::AllStations);
        QVERIFY(window.CurrentScope() == results::ResultsWindow::Scope::ThisStation);
        QCOMPARE(window.Model()->rowCount(), int(m_records.size()));
        QVERIFY(!window.Reading());
    }

    // Neither case is an error. SQLite takes a file of zero bytes for a valid empty database, and
    // a path without a file means that no examination has been stored yet.
    void emptyArchives_data() {
        QTest::addColumn<bool>("create");
        QTest::newRow("no file yet") << false;
        QTest::newRow("an empty database") << true;
    }
    void emptyArchives() {
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.sqlite"));
        if (create) {
            QFile f(path);
            // Opening for writing is enough to create the file; it stays at zero bytes and is
            // closed at the end of the block.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        results::ResultsWindow window(path, m_locale);
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Problem(), QString());
        QCOMPARE(window.Model()->rowCount(), 0);
        QVERIFY(!window.Shown());
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Heading"))->text(),
                 QStringLiteral("В архиве пока нет обследований."));
    }

    void damagedDatabase_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray(8192, 'x');
        // The length is given because the text holds zero bytes, and QByteArray would otherwise
        // stop at the first. At 24 bytes the signature is right but the 100-byte header of an
        // SQLite file is cut short.
        QTest::newRow("a cut database header") << QByteArray("SQLite format 3\0\x10\x00garbage", 24);
    }
    void damagedDatabase() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.sqlite"));
        {
            // The inner block closes the file, which flushes the buffered bytes, before the window
            // opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        results::ResultsWindow window(path, m_locale);
        QVERIFY(resultstest::Settled(window));
        QVERIFY2(window.Problem().startsWith(QStringLiteral("Не удалось прочитать базу результатов")),
                 qPrintable(window.Problem()));
        // The message names the file, so that the user can tell which database is meant.
        QVERIFY(window.Problem().contains(path));
        QCOMPARE(window.Model()->rowCount(), 0);
        window.Reload();  // again, without a crash
        QVERIFY(resultstest::Settled(window));
        QVERIFY(!window.Problem().isEmpty());
    }

    void showsTheReportAsKept() {
        results::ResultsWindow window(m_path, m_locale);
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Problem(), QString());
        // The examination is read after the choice, so each SelectExam is followed by a wait
        // before the report is looked at.
        window.SelectExam(m_records[1].id);
        QVERIFY(resultstest::Settled(window));
        QVERIFY(window.Shown());
        auto* report = window.findChild<QPlainTextEdit*>(QStringLiteral("Report"));
        // A completed examination shows its stored report line for line. For the interrupted one
        // below, the text opens by saying that there is no result and then lists what was
        // recorded.
        QCOMPARE(report->toPlainText(), m_records[1].report.join(u'\n'));
        QVERIFY(report->isReadOnly());

        window.SelectExam(m_records[2].id);
        QVERIFY(resultstest::Settled(window));
        const QStringList lines = report->toPlainText().split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("Обследование прервано до окончания теста; результата нет."));
        QVERIFY(lines.contains(QStringLiteral("Код: C-3  Имя: Сидорова А.Б.  Дата ПФО: 07.03.2024 11:00:00")));
        // QStringList::contains compares whole lines, so the column widths and blanks count as
        // well. The second line is the fifth task, left unanswered: it shows -1 and has no mark.
        QVERIFY(lines.contains(QStringLiteral("    4      20,00     4     +    2")));
        QVERIFY(lines.contains(QStringLiteral("   -1       5,00     5          5")));
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("Heading"))->text().contains(QStringLiteral("прервано")));
    }

    void filterBoxNarrowsTheWindowsList() {
        results::ResultsWindow window(m_path, m_locale);
        QVERIFY(resultstest::Settled(window));
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        QTest::keyClicks(filter, QStringLiteral("c-3"));
        // The list narrows with the typing itself, so it is checked without waiting; the
        // examination shown beside it is looked at only after the window has settled.
        QCOMPARE(window.Model()->rowCount(), 1);
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Shown()->code, QStringLiteral("C-3"));
        filter->clear();
        QCOMPARE(window.Model()->rowCount(), 5);
        auto* from = window.findChild<results::DateBoundEdit*>(QStringLiteral("DateFrom"));
        // From 8 March on leaves only D-4 of the 9th. An empty date then opens the bound again.
        from->SetDate(QDate(2024, 3, 8));
        QCOMPARE(Column(*window.Model(), ExamListModel::CodeColumn), QStringList{"D-4"});
        from->SetDate({});
        QCOMPARE(window.Model()->rowCount(), 5);
    }

    void csvOfTheNarrowedListIsTheArchivesFormat() {
        results::ResultsWindow window(m_path, m_locale);
        QVERIFY(resultstest::Settled(window));
        window.findChild<QLineEdit*>(QStringLiteral("Filter"))->setText(QStringLiteral("р"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.csv"));
        int rows = 0;
        QCOMPARE(window.ExportCsv(file, &rows), QString());
        QCOMPARE(rows, 3);  // Петров, Сидорова, Абрамов
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        const archive::CsvWriter writer(m_locale);
        // The file opens with the UTF-8 byte order mark, followed by one header and the rows. The
        // comparison is byte for byte, so separators and line ends are covered too.
        QByteArray expected = QByteArray("\xEF\xBB\xBF") + archive::CsvWriter::Header(writer);
        // Walks the records as they were written, giving b-2, C-3, E-5, while the window lists C-3
        // before b-2. The exported order is thus the archive's and not the one on screen. Each row
        // is built from the record as loaded back.
        for (const archive::ExamRecord& r : m_records) {
            std::optional<archive::ExamRecord> stored;
            archive::ResultsDatabase db;
            QCOMPARE(db.Open(m_path, archive::ResultsDatabase::Mode::ReadOnly), QString());
            QCOMPARE(db.Load(r.id, stored), QString());
            if (stored->name.contains(QStringLiteral("р"))) expected += writer.Row(*stored);
        }
        QCOMPARE(data, expected);
    }

    void readsOnlyAndLetsAStationWriteBeside() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.sqlite"));
        std::vector<archive::ExamRecord> records{
            resultstest::Unfinished(ExamStatus::InProgress, "X-1", "Ковалёв К.К.", At(10, 9), 1, 2)};
        archive::ResultsDatabase station;
        // This second connection plays the station and stays open for writing while the window
        // reads the same file.
        QCOMPARE(station.Open(path), QString());
        QCOMPARE(station.Insert(records[0]), QString());

        results::ResultsWindow window(path, m_locale);
        window.show();
        // Qt's shortcuts act only in an active window, so the window is shown and activated before
        // F5 is sent to it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(resultstest::Settled(window));
        window.SelectExam(records[0].id);
        QVERIFY(resultstest::Settled(window));
        // Tasks and answer keys are indexed from 1. X-1 has answered the first of its two tasks;
        // the second is answered below.
        QCOMPARE(window.Shown()->tasks[1].Answer, exam::AnswerKey[1]);
        // The station goes on while the window is open: its writes are not held up.
        const exam::TaskTable stored = records[0].tasks;
        records[0].tasks[2].Answer = exam::AnswerKey[2];
        QCOMPARE(station.Update(records[0], stored, true), QString());
        archive::ExamRecord next = resultstest::Unfinished(ExamStatus::InProgress, "X-2", "Орлов О.О.", At(10, 10), 0, 1);
        QCOMPARE(station.Insert(next), QString());
        // Taken after the station's last write and before the window reads again, so a difference
        // at the end could only come from the reloads.
        const QByteArray before = Hash(path);

        // F5 shows the new examination and the chosen one as it is now.
        QTest::keyClick(&window, Qt::Key_F5);
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Model()->rowCount(), 2);
        // X-2 is the newer examination, yet the reload must not move the choice to it: X-1 stays
        // shown, now with its second answer.
        QCOMPARE(window.Shown()->id, records[0].id);
        QCOMPARE(window.Shown()->tasks[2].Answer, exam::AnswerKey[2]);
        window.Reload();
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(Hash(path), before);  // the window changed nothing
        // Closed only after the last hash, so that anything SQLite writes on closing a connection
        // stays out of the comparison.
        station.Close();
    }
};

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ResultsListTest)
#include "results_list_test.moc"
