// The printed page as a PDF, read back with poppler's tools: the report's lines as text (Cyrillic
// searchable, fonts embedded) and a rendered page whose chart area is not blank; and the
// program's --export-pdf mode without a display.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "station/results/reportpage.h"

namespace {

bool HaveTool(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

QString Run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Squeezed(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// Share of pixels that are neither white nor near white, and how many are strongly coloured, in
// a band of the page.
struct Ink {
    double share = 0;
    int coloured = 0;
};
Ink InkIn(const QImage& page, double fromY, double toY) {
    Ink ink;
    int dark = 0, all = 0;
    for (int y = static_cast<int>(page.height() * fromY); y < static_cast<int>(page.height() * toY); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            ++all;
            if (c.lightness() < 230) ++dark;
            if (c.saturation() > 120 && c.value() > 80) ++ink.coloured;
        }
    ink.share = all ? double(dark) / all : 0;
    return ink;
}

void CheckPdf(const QString& pdf, const archive::ExamRecord& record) {
    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QString squeezed = Squeezed(text);
    for (const QString& line : record.report)
        QVERIFY2(squeezed.contains(Squeezed(line)), qPrintable(QStringLiteral("missing: ") + line));
    QVERIFY(text.contains(QStringLiteral("ORVID-Figure")));
    QVERIFY(text.contains(QStringLiteral("Обследуемый: Тестовый Т.Т., код К-25")));
    // Every font is embedded.
    const QString fonts = Run(QStringLiteral("pdffonts"), {pdf});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!rows.isEmpty());
    for (const QString& row : rows) QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(row));

    QTemporaryDir dir;
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());
    QVERIFY(page.height() > page.width());  // portrait A4
    QCOMPARE(qRound(double(page.height()) / page.width() * 100), qRound(297.0 / 210.0 * 100));
    // The charts fill the lower part of the page: ink, and the outcome colours among it.
    const Ink charts = InkIn(page, 0.55, 0.95);
    QVERIFY2(charts.share > 0.02, qPrintable(QString::number(charts.share)));
    QVERIFY2(charts.coloured > 50, qPrintable(QString::number(charts.coloured)));
}

}  // namespace

class ResultsPdfTest : public QObject {
    Q_OBJECT
    QLocale m_locale{QLocale::Russian, QLocale::Russia};

private slots:
    void initTestCase() {
        if (!HaveTool(QStringLiteral("pdftotext")) || !HaveTool(QStringLiteral("pdftoppm")))
            QSKIP("poppler-utils are not installed (scripts/setup.sh installs them)");
    }

    void pageHoldsTheReportAndTheCharts() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const archive::ExamRecord record = resultstest::WorkedExample(m_locale);
        QCOMPARE(results::WriteReportPdf(pdf, record, m_locale), QString());
        CheckPdf(pdf, record);
    }

    // The printer gets the same page: here a printer that prints to a PDF file.
    void printerGetsTheSamePage() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        const archive::ExamRecord record = resultstest::WorkedExample(m_locale);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QCOMPARE(results::PrintReport(printer, record, m_locale), QString());
        CheckPdf(pdf, record);
    }

    void unwritablePlaceIsReported() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
        QVERIFY(!results::WriteReportPdf(pdf, resultstest::WorkedExample(m_locale), m_locale).isEmpty());
        QVERIFY(!QFile::exists(pdf));
    }

#ifdef ORVID_PROGRAM
    void programExportsWithoutADisplay() {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("data/results.sqlite"));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        std::vector<archive::ExamRecord> records{resultstest::WorkedExample(m_locale)};
        resultstest::WriteArchive(database, records);
        QDir().mkpath(dir.filePath(QStringLiteral("config/ORVID")));
        {
            QFile ini(dir.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[archive]\ndatabasePath=" + database.toUtf8() + "\n");
        }
        const auto run = [&](const QStringList& args, int* code, QString* err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(ORVID_PROGRAM), args);
            QVERIFY(p.waitForFinished(60000));
            *code = p.exitCode();
            *err = QString::fromUtf8(p.readAllStandardError());
        };
        const QString pdf = dir.filePath(QStringLiteral("exam.pdf"));
        int code = -1;
        QString err;
        run({QStringLiteral("--export-pdf"), QString::number(records[0].id), pdf}, &code, &err);
        QVERIFY2(code == 0, qPrintable(err));
        CheckPdf(pdf, records[0]);

        struct Case { QStringList args; int code; QString says; };
        const Case cases[] = {
            {{"--export-pdf", "99", dir.filePath("x.pdf")}, 1, "Обследования №99 в базе нет."},
            {{"--export-pdf", "abc", dir.filePath("x.pdf")}, 2, "целым числом"},
            {{"--export-pdf", "1"}, 2, "Использование"},
            // The window, without a display: a message instead of the platform's abort.
            {{"--results"}, 1, "окну результатов нужен графический сеанс"},
        };
        for (const Case& c : cases) {
            run(c.args, &code, &err);
            QCOMPARE(code, c.code);
            QVERIFY2(err.contains(c.says), qPrintable(err));
        }
        QVERIFY(!QFile::exists(dir.filePath("x.pdf")));
    }
#endif
};

QTEST_MAIN(ResultsPdfTest)
#include "results_pdf_test.moc"
