// What a reader sees of one examination: the window and the printed page with a name of 300
// characters (Cyrillic, Latin and emoji), the labelled summary above the report, and the report
// pane at the window's usual width.
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "exam/constants.h"
#include "fixture.h"
#include "station/results/elidedlabel.h"
#include "station/results/reportpage.h"
#include "station/results/reportpane.h"
#include "station/results/resultswindow.h"
#include "station/results/summary.h"

Q_DECLARE_METATYPE(archive::ExamRecord)

namespace {

// Exactly `count` characters (code points): words of Cyrillic and Latin, emoji, and a run of
// letters with no blank to break at.
QString LongText(const QString& start, int count) {
    const QStringList parts{QStringLiteral("Константинопольская-Задунайская"), QStringLiteral("Featherstonehaugh"),
                            QStringLiteral("😀🌍🧪"), QStringLiteral("ЁжикВТуманеИLongWordWithoutAnyBlankЩщЪъЫыЬьЭэЮюЯя"),
                            QStringLiteral("O'Brien-Smythe"), QStringLiteral("📋✍️"), QStringLiteral("улица Ленина, дом 5")};
    QString text = start;
    for (int i = 0; text.toUcs4().size() < count; ++i) text += u' ' + parts[i % parts.size()];
    QList<uint> points = text.toUcs4();
    points.resize(count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

QString NoBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s+"))); }

// The text as pdftotext gives it back from a page of Qt's PDF writer: without blanks, and without
// the characters beyond the first 65536 (most emoji) and variation selectors, whose glyphs the
// page shows but whose text the writer's character map does not carry.
QString AsExtracted(const QString& text) {
    QString kept;
    for (const char32_t c : text.toUcs4())
        if (c < 0x10000 && c != 0xFE0F) kept += QChar(static_cast<char16_t>(c));
    return NoBlanks(kept);
}

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool HavePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// The words of a PDF with their boxes, in points, as pdftotext finds them.
struct Word {
    int page;
    QRectF box;
    QString text;
};
struct PdfWords {
    QSizeF pageSize;
    std::vector<Word> words;
};
PdfWords WordsOf(const QString& pdf) {
    PdfWords result;
    const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    qsizetype at = 0;
    while (true) {
        const QRegularExpressionMatch p = pageRe.match(html, at);
        const QRegularExpressionMatch w = wordRe.match(html, at);
        if (!p.hasMatch() && !w.hasMatch()) break;
        if (p.hasMatch() && (!w.hasMatch() || p.capturedStart() < w.capturedStart())) {
            ++page;
            result.pageSize = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
            at = p.capturedEnd();
            continue;
        }
        result.words.push_back({page,
                                QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                       QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())),
                                QTextDocumentFragment::fromHtml(w.captured(5)).toPlainText()});
        at = w.capturedEnd();
    }
    return result;
}

// The rightmost and leftmost columns with ink on a rendered page.
std::pair<int, int> InkColumns(const QImage& page) {
    int left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y).lightness() < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

constexpr double PointsPerMm = 72.0 / 25.4;
constexpr double MarginPt = 15 * PointsPerMm;

}  // namespace

class ResultsPresentationTest : public QObject {
    Q_OBJECT
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    QTemporaryDir m_dir;
    QString m_path;
    std::vector<archive::ExamRecord> m_records;
    QString m_longCode;
    QString m_longName;

    const archive::ExamRecord& Usual() const { return m_records[0]; }
    const archive::ExamRecord& Long() const { return m_records[1]; }

private slots:
    void initTestCase() {
        m_longCode = LongText(QStringLiteral("Код🙂"), 300);
        m_longName = LongText(QStringLiteral("Иванова-Smith"), 300);
        QCOMPARE(m_longName.toUcs4().size(), 300);
        QCOMPARE(m_longCode.toUcs4().size(), 300);
        m_path = m_dir.filePath(QStringLiteral("results.sqlite"));
        m_records = {resultstest::WorkedExample(m_locale),
                     resultstest::WorkedExample(m_locale, m_longCode, m_longName)};
        resultstest::WriteArchive(m_path, m_records);
        // For a look with the program itself: RESULTS_TEST_KEEP=folder keeps the archive and the pages.
        if (const QString keep = qEnvironmentVariable("RESULTS_TEST_KEEP"); !keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/results.sqlite"));
            QFile::copy(m_path, keep + QStringLiteral("/results.sqlite"));
        }
    }

    // The window asks for no more room than a small screen has, whatever the name, and the
    // heading shows what fits and the whole text as its tooltip.
    void longNameLeavesTheWindowItsSize() {
        results::ResultsWindow window(m_path, m_locale);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.SelectExam(Long().id);
        QVERIFY(resultstest::Settled(window));
        QCOMPARE(window.Shown()->name, m_longName);
        QApplication::processEvents();
        QVERIFY2(window.minimumSizeHint().width() <= 1280, qPrintable(QString::number(window.minimumSizeHint().width())));
        QVERIFY2(window.minimumWidth() <= 1280, qPrintable(QString::number(window.minimumWidth())));
        // Within a 1280x800 screen with a panel.
        QVERIFY2(window.minimumSizeHint().height() <= 720, qPrintable(QString::number(window.minimumSizeHint().height())));
        QCOMPARE(window.width(), 1200);

        // It can be made small.
        window.resize(800, 720);
        QApplication::processEvents();
        QCOMPARE(window.size(), QSize(800, 720));

        auto* heading = window.findChild<results::ElidedLabel*>(QStringLiteral("Heading"));
        QVERIFY(heading);
        QVERIFY(heading->text().contains(m_longName));
        QVERIFY(heading->text().contains(m_longCode));
        QVERIFY(heading->IsElided());
        QVERIFY(heading->width() <= 800);
        const QString shown = heading->ShownText();
        QVERIFY(shown.contains(u'…'));
        QVERIFY(heading->fontMetrics().horizontalAdvance(shown) <= heading->contentsRect().width());
        // Its start (the number) and its end (the date and the state) stay in sight.
        QVERIFY(shown.startsWith(QStringLiteral("№ %1 · Иванова").arg(Long().id)));
        QVERIFY(shown.endsWith(QStringLiteral("завершено")));
        QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), heading->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(heading, &tip);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), heading->text());
        QToolTip::hideText();

        // A short heading is shown whole and has no tooltip of its own.
        window.resize(1200, 800);
        window.SelectExam(Usual().id);
        QVERIFY(resultstest::Settled(window));
        QApplication::processEvents();
        QVERIFY(!heading->IsElided());
        QTRY_VERIFY(!QToolTip::isVisible());
        QApplication::sendEvent(heading, &tip);
        QVERIFY(!QToolTip::isVisible());

        // The report pane wraps the long lines: nothing lies beyond its right edge.
        window.SelectExam(Long().id);
        QVERIFY(resultstest::Settled(window));
        QApplication::processEvents();
        auto* report = window.findChild<QPlainTextEdit*>(QStringLiteral("Report"));
        QCOMPARE(report->toPlainText(), Long().report.join(u'\n'));
        QCOMPARE(report->horizontalScrollBar()->maximum(), 0);
    }

    // At the window's usual width a usual report's lines are whole in the pane: none is cut
    // (the "Дата ПФО" line was) and none wraps.
    void usualReportLinesAreWholeAtTheUsualWidth_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the window as it opens") << QSize(1200, 800);
        QTest::newRow("maximized on a small screen") << QSize(1280, 760);
    }
    void usualReportLinesAreWholeAtTheUsualWidth() {
        QFETCH(QSize, size);
        results::ResultsWindow window(m_path, m_locale);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.SelectExam(Usual().id);
        QVERIFY(resultstest::Settled(window));
        QApplication::processEvents();
        auto* report = window.findChild<QPlainTextEdit*>(QStringLiteral("Report"));
        const QFontMetricsF metrics(report->font());
        const double room = report->viewport()->width() - 2 * report->document()->documentMargin();
        for (const QString& line : Usual().report)
            QVERIFY2(metrics.horizontalAdvance(line) <= room,
                     qPrintable(QStringLiteral("%1: %2 px of %3").arg(line).arg(metrics.horizontalAdvance(line)).arg(room)));
        // The longest is the header line with a name of usual length.
        const QString header = QStringLiteral("Код: КП-2024-0117  Имя: Константинопольский В.В.  Дата ПФО: 15.03.2024 10:12:24");
        QVERIFY2(metrics.horizontalAdvance(header) <= room, qPrintable(QString::number(room)));
    }

    // The figures of the report with their names, from the stored score, for each state.
    void summaryNamesTheFigures_data() {
        QTest::addColumn<archive::ExamRecord>("record");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        const QDateTime at = archive::WallTime(QDate(2024, 3, 1), QTime(9, 0));
        QTest::newRow("complete") << resultstest::WorkedExample(m_locale)
                                  << QStringList{"Верных ответов: 11 из 15 отвеченных", "Отвечено заданий: 15 из 20",
                                                 "Среднее время ответа (Tcp): 21,89 сек",
                                                 "Разброс времени (SD): 7,02 сек, V = 32%",
                                                 "Время вышло на задании: 18"}
                                  << QStringList{};
        QTest::newRow("nothing answered")
            << resultstest::Completed("N-0", "Пустов П.П.", at, 0, 0, 21.0, m_locale)
            << QStringList{"Верных ответов: 0 из 0 отвеченных", "Отвечено заданий: 0 из 20",
                           "Среднее время ответа (Tcp): — (нет ответов)", "Время вышло на задании: 20"}
            << QStringList{"Разброс"};
        QTest::newRow("interrupted")
            << resultstest::Unfinished(archive::ExamStatus::Interrupted, "I-1", "Прерванов П.П.", at, 4, 5)
            << QStringList{"Верных ответов: 4 из 4 отвеченных", "Отвечено заданий: 4 из 20",
                           "Среднее время ответа (Tcp): 25,00 сек", "Прервано на задании: 5"}
            << QStringList{"Время вышло"};
        // While the test goes on nothing of the key is shown.
        QTest::newRow("in progress")
            << resultstest::Unfinished(archive::ExamStatus::InProgress, "P-1", "Идущий И.И.", at, 2, 3)
            << QStringList{"Отвечено заданий: 2 из 20", "Сейчас на экране задание: 3"}
            << QStringList{"Верных", "Время вышло"};
        archive::ExamRecord notStarted =
            resultstest::Unfinished(archive::ExamStatus::Interrupted, "S-1", "Неначатов Н.Н.", at, 0, 1);
        notStarted.instructionSeconds.reset();
        QTest::newRow("not started") << notStarted << QStringList{"Отвечено заданий: 0 из 20", "Тест: не начат"}
                                     << QStringList{"Прервано на задании"};
    }
    void summaryNamesTheFigures() {
        QFETCH(archive::ExamRecord, record);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        results::ReportPane pane(m_locale);
        pane.SetRecord(&record);
        const QStringList lines = pane.SummaryText().split(u'\n');
        for (const QString& line : expected) QVERIFY2(lines.contains(line), qPrintable(pane.SummaryText()));
        for (const QString& word : absent) QVERIFY2(!pane.SummaryText().contains(word), qPrintable(pane.SummaryText()));
        // Above the report, which stays as it was kept.
        QCOMPARE(pane.Report()->toPlainText(), results::ReportLinesOf(record, m_locale).join(u'\n'));
        auto* summary = pane.findChild<QWidget*>(QStringLiteral("Summary"));
        QVERIFY(summary && !summary->isHidden());
        pane.resize(500, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(summary->geometry().bottom() < pane.Report()->geometry().top());
        pane.SetRecord(nullptr);
        QVERIFY(summary->isHidden());
        QVERIFY(pane.Report()->toPlainText().isEmpty());
    }

    // The printed page with the long name: every character of the name and the code is on it,
    // wrapped at the normal size, and nothing runs past the margins.
    void longNameWrapsOnThePage() {
        if (!HavePoppler()) QSKIP("poppler-utils are not installed (scripts/setup.sh installs them)");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        QCOMPARE(results::WriteReportPdf(pdf, Long(), m_locale), QString());
        if (const QString keep = qEnvironmentVariable("RESULTS_TEST_KEEP"); !keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/long.pdf"));
            QFile::copy(pdf, keep + QStringLiteral("/long.pdf"));
        }

        const PdfWords pdfWords = WordsOf(pdf);
        QVERIFY(!pdfWords.words.empty());
        const QSizeF page = pdfWords.pageSize;
        QCOMPARE(qRound(page.width()), 595);
        QString all;
        for (const Word& w : pdfWords.words) {
            all += w.text;
            QVERIFY2(w.box.left() >= MarginPt - 1 && w.box.right() <= page.width() - MarginPt + 1,
                     qPrintable(QStringLiteral("%1 at %2..%3 pt").arg(w.text).arg(w.box.left()).arg(w.box.right())));
        }
        // Whole: the examinee's line, the report's header line and the code's line, every character.
        const QString flat = NoBlanks(all);
        QVERIFY(flat.contains(AsExtracted(QStringLiteral("Обследуемый: %1, код %2").arg(m_longName, m_longCode))));
        for (const QString& line : Long().report) QVERIFY2(flat.contains(AsExtracted(line)), qPrintable(line));

        // At the normal size: the words of the name are as tall as the report's usual lines are
        // (9 pt for its 12 px; the examinee's line 13 px), not shrunk to fit.
        int nameWords = 0;
        for (const Word& w : pdfWords.words) {
            if (w.text.size() < 4 || !AsExtracted(m_longName).contains(w.text)) continue;
            ++nameWords;
            QVERIFY2(w.box.height() >= 8.5, qPrintable(QStringLiteral("%1: %2 pt").arg(w.text).arg(w.box.height())));
        }
        QVERIFY(nameWords > 20);
        // The lines of the report keep their height: "N+" of the result line as on a usual page.
        const auto heightOf = [](const PdfWords& words, const QString& text) {
            for (const Word& w : words.words)
                if (w.text == text) return w.box.height();
            return 0.0;
        };
        const QString usualPdf = dir.filePath(QStringLiteral("usual.pdf"));
        QCOMPARE(results::WriteReportPdf(usualPdf, Usual(), m_locale), QString());
        const double usual = heightOf(WordsOf(usualPdf), QStringLiteral("N+"));
        QVERIFY(usual >= 8.5);
        QCOMPARE(heightOf(pdfWords, QStringLiteral("N+")), usual);

        // Rendered: no ink beyond the margins on any page.
        Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf,
                                          dir.filePath(QStringLiteral("page"))});
        const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
        QVERIFY(!pages.isEmpty());
        for (const QString& name : pages) {
            const QImage image(dir.filePath(name));
            QVERIFY(!image.isNull());
            const double margin = 15.0 / 25.4 * 50;
            const auto [left, right] = InkColumns(image);
            QVERIFY2(left >= margin - 2 && right <= image.width() - margin + 1,
                     qPrintable(QStringLiteral("%1: ink from %2 to %3 of %4").arg(name).arg(left).arg(right).arg(image.width())));
        }
    }
};

QTEST_MAIN(ResultsPresentationTest)
#include "results_presentation_test.moc"
