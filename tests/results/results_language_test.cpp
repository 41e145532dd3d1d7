// The results window speaks Russian throughout and reads what a Russian user types: Qt's own
// dialogs translated, е and ё one letter in search, dates typed into the range's fields, a
// cleared bound, a calendar that opens at this month, and what the window says when nothing
// matches or the centre cannot be read. Over real SQLite archives.
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "fixture.h"
#include "station/results/datebound.h"
#include "station/results/examdetail.h"
#include "station/results/examlist.h"
#include "station/results/resultswindow.h"
#include "station/regional/translations.h"

using archive::ExamStatus;
using results::DateBoundEdit;
using results::ExamListModel;

namespace {

QDateTime At(int day) { return archive::WallTime(QDate(2024, 3, day), QTime(10, 0)); }

QStringList Codes(const ExamListModel& model) {
    QStringList codes;
    for (int row = 0; row < model.rowCount(); ++row) codes << model.RowAt(row).code;
    codes.sort();
    return codes;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

QString CountText(results::ResultsWindow& window) {
    // The permanent label at the status bar's right.
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("обследован")) || label->text().contains(QStringLiteral("Показано")) ||
            label->text().contains(QStringLiteral("не подходит")) || label->text().contains(QStringLiteral("не прочитан")))
            return label->text();
    return {};
}

// The clear button Qt puts into a line edit with setClearButtonEnabled.
QToolButton* ClearButton(QLineEdit* edit) {
    for (QToolButton* button : edit->findChildren<QToolButton*>())
        if (button->isVisible()) return button;
    return nullptr;
}

}  // namespace

class ResultsLanguageTest : public QObject {
    Q_OBJECT
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    QTemporaryDir m_dir;
    QString m_path;
    std::vector<archive::ExamRecord> m_records;

private slots:
    void initTestCase() {
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        m_records = {resultstest::Completed(QStringLiteral("Ё-1"), QStringLiteral("Ёлкин Пётр"), At(1), 10, 2, 12.0, m_locale),
                     resultstest::Completed(QStringLiteral("Е-2"), QStringLiteral("Елкина Анна"), At(5), 11, 2, 12.0, m_locale),
                     resultstest::Completed(QStringLiteral("А-3"), QStringLiteral("Алёшин Семён"), At(9), 12, 2, 12.0, m_locale),
                     resultstest::Completed(QStringLiteral("К-4"), QStringLiteral("Котов Иван"), At(20), 13, 2, 12.0, m_locale)};
        resultstest::WriteArchive(m_path, m_records);
    }

    // Qt's file dialog (the one of "Сохранить PDF…" and "Экспорт CSV…") in Russian.
    void qtsOwnDialogsSpeakRussian() {
        QVERIFY2(station::LoadQtTranslations(*qApp), "qtbase_ru.qm not found (qt6-translations-l10n)");
        QFileDialog dialog(nullptr, QStringLiteral("Сохранить отчёт в PDF"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
        const QString all = texts.join(u'|');
        for (const char* english : {"Look in:", "File name:", "Files of type:", "&Save", "Cancel"})
            QVERIFY2(!texts.contains(QString::fromLatin1(english)), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("Сохранить")) && all.contains(QStringLiteral("Отмена")), qPrintable(all));
    }

    void searchTakesYoAsYe_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("е finds ё and е") << QStringLiteral("елкин") << QStringList{"Е-2", "Ё-1"};
        QTest::newRow("ё finds е and ё") << QStringLiteral("ЁЛКИН") << QStringList{"Е-2", "Ё-1"};
        QTest::newRow("inside a name") << QStringLiteral("алешин") << QStringList{"А-3"};
        QTest::newRow("in the code") << QStringLiteral("е-") << QStringList{"Е-2", "Ё-1"};
        QTest::newRow("other letters stay apart") << QStringLiteral("котoв") << QStringList{};
    }
    void searchTakesYoAsYe() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        ExamListModel model(m_locale);
        std::vector<results::ExamListRow> rows;
        for (const archive::ExamRecord& r : m_records) rows.push_back(results::ListRowOf(r));
        model.SetRows(std::move(rows));
        model.SetFilterText(typed);
        found.sort();
        QCOMPARE(Codes(model), found);
    }

    void typedDatesAreRead_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        const QDate march5(2024, 3, 5);
        QTest::newRow("as shown") << "ru_RU" << "05.03.2024" << march5;
        QTest::newRow("without zeros") << "ru_RU" << "5.3.2024" << march5;
        QTest::newRow("two-digit year, slashes") << "ru_RU" << "05/03/24" << march5;
        QTest::newRow("blanks around") << "ru_RU" << "  5 3 2024 " << march5;
        QTest::newRow("digits only") << "ru_RU" << "05032024" << march5;
        QTest::newRow("six digits") << "ru_RU" << "050324" << march5;
        QTest::newRow("ISO") << "ru_RU" << "2024-03-05" << march5;
        QTest::newRow("the locale's order") << "en_US" << "3/5/2024" << march5;
        QTest::newRow("no such day") << "ru_RU" << "31.02.2024" << QDate();
        QTest::newRow("day and month only") << "ru_RU" << "5.3" << QDate();
        QTest::newRow("three-digit year") << "ru_RU" << "5.3.202" << QDate();
        QTest::newRow("words") << "ru_RU" << "вчера" << QDate();
        QTest::newRow("empty") << "ru_RU" << "" << QDate();
    }
    void typedDatesAreRead() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QCOMPARE(results::ParseTypedDate(typed, QLocale(locale)), date);
    }

    // "любая" takes a typed date, a wrong one is shown as wrong and changes nothing, the clear
    // button opens the bound with one click, and the calendar opens at this month.
    void theDateFieldsTakeTypingClearingAndTheCalendar() {
        results::ResultsWindow window(m_path, m_locale);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(resultstest::Settled(window));
        auto* from = window.findChild<DateBoundEdit*>(QStringLiteral("DateFrom"));
        QVERIFY(from);
        QCOMPARE(from->Field()->placeholderText(), QStringLiteral("любая"));
        QVERIFY(!from->Date().isValid());

        // Typed and taken as soon as the year is whole: from 5 March on.
        from->Field()->setFocus();
        QTest::keyClicks(from->Field(), QStringLiteral("5.3.2024"));
        QCOMPARE(from->Date(), QDate(2024, 3, 5));
        QCOMPARE(Codes(*window.Model()), Sorted(QStringList{"А-3", "Е-2", "К-4"}));
        QTest::keyClick(from->Field(), Qt::Key_Return);
        QCOMPARE(from->Field()->text(), QStringLiteral("05.03.2024"));

        // A date that is none: shown as such, the bound stays.
        from->Field()->selectAll();
        QTest::keyClicks(from->Field(), QStringLiteral("32.13.2024"));
        QTest::keyClick(from->Field(), Qt::Key_Return);
        QVERIFY(from->HasTypingError());
        QCOMPARE(from->Date(), QDate(2024, 3, 5));
        QCOMPARE(window.Model()->rowCount(), 3);

        // One click on the clear button: any date again.
        from->SetDate(QDate(2024, 3, 9));
        QCOMPARE(window.Model()->rowCount(), 2);
        QVERIFY(!from->HasTypingError());
        QToolButton* clear = ClearButton(from->Field());
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(!from->Date().isValid());
        QCOMPARE(window.Model()->rowCount(), 4);

        // The calendar: at this month while the bound is open, at the bound's month when set.
        QTest::mouseClick(from->CalendarButton(), Qt::LeftButton);
        QVERIFY(from->Calendar() && from->Calendar()->isVisible());
        const QDate today = QDate::currentDate();
        QCOMPARE(from->Calendar()->yearShown(), today.year());
        QCOMPARE(from->Calendar()->monthShown(), today.month());
        QTest::keyClick(from->Calendar(), Qt::Key_Escape);
        QVERIFY(!from->Calendar()->isVisible());
        QVERIFY(!from->Date().isValid());
        auto* to = window.findChild<DateBoundEdit*>(QStringLiteral("DateTo"));
        to->SetDate(QDate(2024, 3, 6));
        QCOMPARE(Codes(*window.Model()), Sorted(QStringList{"Е-2", "Ё-1"}));
        to->OpenCalendar();
        QCOMPARE(to->Calendar()->yearShown(), 2024);
        QCOMPARE(to->Calendar()->monthShown(), 3);
        // A day picked in it is the bound: the day before, by the keys.
        auto* days = to->Calendar()->findChild<QTableView*>();
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Left);
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(to->Date(), QDate(2024, 3, 5));
        QVERIFY(!to->Calendar()->isVisible());
        QCOMPARE(Codes(*window.Model()), Sorted(QStringList{"Е-2", "Ё-1"}));
    }

    // What the window says: nothing matches; the search hint of a station of its own.
    void anEmptyResultSaysNothingMatches() {
        results::ResultsWindow window(m_path, m_locale);
        QVERIFY(resultstest::Settled(window));
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        QCOMPARE(filter->placeholderText(), QStringLiteral("код или имя"));
        QTest::keyClicks(filter, QStringLiteral("no such"));
        QCOMPARE(window.Model()->rowCount(), 0);
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Detail()->Heading(), QStringLiteral("Ни одно обследование не подходит под условия поиска."));
        QCOMPARE(CountText(window), QStringLiteral("Ни одно из 4 не подходит"));
        filter->clear();
        QCOMPARE(CountText(window), QStringLiteral("Показано 4 из 4"));
    }

    // A station of a centre whose server is away: "всех станций" says the centre could not be
    // read (not that it holds nothing), and only there the hint names the station.
    void withTheServerAwayTheCentreSaysItCannotBeRead() {
        results::ResultsWindow window(m_path, m_locale,
                                      QStringLiteral("host=127.0.0.1 port=1 dbname=orvid user=nobody connect_timeout=5"));
        QVERIFY(resultstest::Settled(window));
        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
        QCOMPARE(filter->placeholderText(), QStringLiteral("код или имя"));
        window.SetScope(results::Scope::AllStations);
        QCOMPARE(filter->placeholderText(), QStringLiteral("код, имя или станция"));
        QVERIFY(QTest::qWaitFor([&] { return !window.Reading() && !window.Problem().isEmpty(); }, 60000));
        QVERIFY2(window.Problem().startsWith(QStringLiteral("Не удалось прочитать центральное хранилище")),
                 qPrintable(window.Problem()));
        const QString heading = window.Detail()->Heading();
        QVERIFY2(heading.startsWith(QStringLiteral("Центральное хранилище не удалось прочитать")), qPrintable(heading));
        QVERIFY(!heading.contains(QStringLiteral("нет обследований")));
        QCOMPARE(CountText(window), QStringLiteral("Центральное хранилище не прочитано"));

        window.SetScope(results::Scope::ThisStation);
        QCOMPARE(filter->placeholderText(), QStringLiteral("код или имя"));
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Problem(), QString());
        QCOMPARE(CountText(window), QStringLiteral("Показано 4 из 4"));
    }
};

QTEST_MAIN(ResultsLanguageTest)
#include "results_language_test.moc"
