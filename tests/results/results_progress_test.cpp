// An examination in progress shows its progress (what was answered, the times) but nothing of its
// outcomes (the key, the right-answer count, "+"/"-", right and wrong colours) in the list, the
// report pane, the charts and the page; once it has ended, all of it. Over a real SQLite archive.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "exam/constants.h"
#include "fixture.h"
#include "station/results/charts.h"
#include "station/results/examlist.h"
#include "station/results/reportpage.h"
#include "station/results/resultswindow.h"

using archive::ExamStatus;
using results::ExamListModel;

namespace {

// Answers to tasks 1..4: right, wrong, right, wrong; the examinee on task 5.
archive::ExamRecord Mixed(ExamStatus status) {
    archive::ExamRecord r = resultstest::Unfinished(status, QStringLiteral("П-1"), QStringLiteral("Пробный П.П."),
                                                    archive::WallTime(QDate(2024, 5, 6), QTime(11, 0, 0)), 4, 5);
    r.tasks[2].Answer = exam::AnswerKey[2] % 5 + 1;
    r.tasks[4].Answer = exam::AnswerKey[4] % 5 + 1;
    using Kind = exam::PathStep::Kind;
    for (int k = 1; k <= 4; ++k) {
        r.path.push_back({Kind::Answer, k * 10000 - 500, k, r.tasks[k].Answer});
        r.path.push_back({Kind::Move, k * 10000, k + 1, 0});
    }
    r.pathRecorded = true;
    return r;
}

bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= 6 && qAbs(c.green() - colour.green()) <= 6 &&
                qAbs(c.blue() - colour.blue()) <= 6)
                return true;
        }
    return false;
}

QImage Chart(void (*paint)(QPainter&, const QRectF&, const QFont&, const archive::ExamRecord&),
             const archive::ExamRecord& record) {
    QImage image(720, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font;
    font.setPixelSize(12);
    paint(p, QRectF(0, 0, 720, 300), font, record);
    return image;
}

// The key's column and the mark's of the report's task rows: both blank while in progress.
QStringList KeyAndMarkColumns(const QStringList& lines) {
    QStringList cells;
    for (const QString& line : lines) {
        bool task = false;
        const int n = line.right(5).trimmed().toInt(&task);
        if (!task || n < 1 || n > exam::TaskCount || line.size() < 22) continue;
        cells << line.mid(line.size() - 17, 12);
    }
    return cells;
}

}  // namespace

class ResultsProgressTest : public QObject {
    Q_OBJECT
    QLocale m_locale{QLocale::Russian, QLocale::Russia};

private slots:
    void outcomesAreHiddenOnlyWhileInProgress_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("in progress") << int(ExamStatus::InProgress) << false;
        QTest::newRow("interrupted") << int(ExamStatus::Interrupted) << true;
    }
    void outcomesAreHiddenOnlyWhileInProgress() {
        QFETCH(int, status);
        QFETCH(bool, shown);
        const archive::ExamRecord record = Mixed(static_cast<ExamStatus>(status));

        // The list: the answered count and the mean time; the right ones only once ended.
        ExamListModel model(m_locale);
        model.SetRows({results::ListRowOf(record)});
        const QString score = model.data(model.index(0, ExamListModel::ScoreColumn), Qt::DisplayRole).toString();
        QCOMPARE(score, shown ? QStringLiteral("2 из 4") : QStringLiteral("отвечено 4"));
        QCOMPARE(model.data(model.index(0, ExamListModel::MeanColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("25,00"));
        QCOMPARE(model.RowAt(0).correct < 0, !shown);

        // The report pane's lines: answers and times always, the key and the marks once ended.
        const QStringList lines = results::ReportLinesOf(record, m_locale);
        const QStringList cells = KeyAndMarkColumns(lines);
        QCOMPARE(cells.size(), exam::TaskCount);
        const QString keyOfTask1 = QString::number(exam::AnswerKey[1]);
        QCOMPARE(cells[0].contains(u'+'), shown);
        QCOMPARE(cells[1].contains(u'-'), shown);
        QCOMPARE(cells[0].contains(keyOfTask1), shown);
        for (const QString& cell : cells)
            if (!shown) QVERIFY2(cell.trimmed().isEmpty(), qPrintable(cell));
        QCOMPARE(lines.join(u'\n').contains(QStringLiteral("Ключ")), shown);
        // The answers and the time of each answered task stay.
        QVERIFY(lines.join(u'\n').contains(QStringLiteral("10,00")));

        // The charts: right and wrong colours only once ended, in both.
        for (auto paint : {&results::PaintTaskTimes, &results::PaintPath}) {
            const QImage image = Chart(paint, record);
            QCOMPARE(HasColour(image, results::RightColour), shown);
            QCOMPARE(HasColour(image, results::WrongColour), shown);
        }
    }

    // The page (print and PDF) is drawn from the same lines and charts: read back, it holds no key
    // and no mark while in progress.
    void thePageOfARunningExaminationHoldsNoKey() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils (pdftotext) is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("running.pdf"));
        QCOMPARE(results::WriteReportPdf(pdf, Mixed(ExamStatus::InProgress), m_locale), QString());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(page.contains(QStringLiteral("Обследование идёт")), qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("Ключ")));
        QVERIFY(!page.contains(QStringLiteral("верно")));
        // Task rows: answer, time, task number; none with a key and a mark between.
        const QRegularExpression keyed(QStringLiteral("^\\s*-?\\d+\\s+\\d+,\\d\\d\\s+\\d\\s+[+-]\\s+\\d+\\s*$"));
        const QRegularExpression progress(QStringLiteral("^\\s*-?\\d+\\s+\\d+,\\d\\d\\s+\\d+\\s*$"));
        int rows = 0;
        for (const QString& line : page.split(u'\n')) {
            QVERIFY2(!keyed.match(line).hasMatch(), qPrintable(line));
            if (progress.match(line).hasMatch()) ++rows;
        }
        QCOMPARE(rows, exam::TaskCount);
    }

    // The window over an archive with a running examination and a completed one: the running
    // one's row, report pane, charts on screen and CSV row say nothing of its outcomes; the
    // completed one's say all.
    void theWindowShowsProgressNotOutcomes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.sqlite"));
        std::vector<archive::ExamRecord> records{
            resultstest::Completed(QStringLiteral("З-1"), QStringLiteral("Завершивший З.З."),
                                   archive::WallTime(QDate(2024, 5, 6), QTime(10, 0, 0)), 12, 3, 15.0, m_locale),
            Mixed(ExamStatus::InProgress)};
        resultstest::WriteArchive(path, records);
        const qint64 running = records[1].id, complete = records[0].id;
        results::ResultsWindow window(path, m_locale);
        window.resize(1200, 800);
        window.show();
        QVERIFY(resultstest::Settled(window));
        const auto score = [&](qint64 id) {
            return window.Model()
                ->data(window.Model()->index(window.Model()->RowOfId(id), ExamListModel::ScoreColumn), Qt::DisplayRole)
                .toString();
        };
        QCOMPARE(score(running), QStringLiteral("отвечено 4"));
        QCOMPARE(score(complete), QStringLiteral("12 из 15"));

        const auto chartColours = [&](bool& right, bool& wrong) {
            right = wrong = false;
            for (const char* name : {"TaskTimesChart", "PathChart"}) {
                const QImage image = window.findChild<QWidget*>(QString::fromLatin1(name))->grab().toImage();
                right = right || HasColour(image, results::RightColour);
                wrong = wrong || HasColour(image, results::WrongColour);
            }
        };
        for (const qint64 id : {running, complete}) {
            const bool shown = id == complete;
            window.SelectExam(id);
            QVERIFY(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == id; }, 30000));
            const QString report = window.findChild<QPlainTextEdit*>(QStringLiteral("Report"))->toPlainText();
            QCOMPARE(report.contains(QStringLiteral("Ключ")), shown);
            if (!shown) {
                QVERIFY(report.startsWith(QStringLiteral("Обследование идёт")));
                for (const QString& cell : KeyAndMarkColumns(report.split(u'\n'))) QVERIFY(cell.trimmed().isEmpty());
            }
            bool right = false, wrong = false;
            chartColours(right, wrong);
            QCOMPARE(right, shown);
            QCOMPARE(wrong, shown);
        }

        // The CSV of the list: the answers and times of the running one, its right count blank.
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        int rows = 0;
        QCOMPARE(window.ExportCsv(csv, &rows), QString());
        QCOMPARE(rows, 2);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QStringList heading = lines[0].split(u';');
        const int right = static_cast<int>(heading.indexOf(QStringLiteral("N+")));
        const int answer2 = static_cast<int>(heading.indexOf(QStringLiteral("Ответ 2")));
        QVERIFY(right > 0 && answer2 > 0);
        for (const QString& line : lines.mid(1)) {
            const QStringList fields = line.split(u';');
            const bool isRunning = fields[0] == QString::number(running);
            QCOMPARE(fields[right].isEmpty(), isRunning);
            if (isRunning) QCOMPARE(fields[answer2], QString::number(records[1].tasks[2].Answer));
        }
    }
};

QTEST_MAIN(ResultsProgressTest)
#include "results_progress_test.moc"
