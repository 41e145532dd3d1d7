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
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
                                      dir.filePath(QStringLiteral("page"))});
    QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    QVERIFY(!pages.isEmpty());
    QVERIFY2(pages.size() <= 2, qPrintable(pages.join(u' ')));
    const QImage page(dir.filePath(pages.last()));
    QVERIFY(!page.isNull());
    QVERIFY(page.height() > page.width());  // portrait A4
    QCOMPARE(qRound(double(page.height()) / page.width() * 100), qRound(297.0 / 210.0 * 100));
    // The charts fill the lower part of the page, or the next page where a line of norms above
    // the report leaves them no room on the first: ink, and the outcome colours among it.
    const Ink charts = InkIn(page, pages.size() == 1 ? 0.55 : 0.05, 0.95);
    QVERIFY2(charts.share > 0.02, qPrintable(QString::number(charts.share)));
    QVERIFY2(charts.coloured > 50, qPrintable(QString::number(charts.coloured)));
}

#ifdef ORVID_PROGRAM
// A station's home with an archive of `records` and settings that name it.
struct StationHome {
    QTemporaryDir dir;
    explicit StationHome(std::vector<archive::ExamRecord>& records) {
        const QString database = dir.filePath(QStringLiteral("data/results.sqlite"));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        resultstest::WriteArchive(database, records);
        QDir().mkpath(dir.filePath(QStringLiteral("config/ORVID")));
        QFile ini(dir.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf")));
        if (ini.open(QIODevice::WriteOnly)) ini.write("[archive]\ndatabasePath=" + database.toUtf8() + "\n");
    }
    // The program in one of its modes, without a display.
    int Program(const QStringList& args, QString* err = nullptr) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVID_PROGRAM), args);
        if (!p.waitForFinished(60000)) return -1;
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
};
#endif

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
        std::vector<archive::ExamRecord> records{resultstest::WorkedExample(m_locale)};
        const StationHome home(records);
        const QTemporaryDir& dir = home.dir;
        const auto run = [&](const QStringList& args, int* code, QString* err) { *code = home.Program(args, err); };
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

    // The page written from the command line places the examination among the station's
    // completed examinations, as the window's page does for its whole list: 40 examinees, ten
    // each with 5, 10, 15 and 20 right; one of them tested again later, one examination broken off.
    void programPagePlacesTheExaminationInTheArchivesGroup() {
        const QDate start(2026, 9, 1);
        std::vector<archive::ExamRecord> records;
        for (int i = 0; i < 40; ++i)
            records.push_back(resultstest::Completed(QStringLiteral("Н-%1").arg(i), QStringLiteral("Обследуемый %1").arg(i),
                                                     archive::WallTime(start.addDays(i), QTime(10, 0)), 5 * (i % 4 + 1), 0,
                                                     12.5, m_locale));
        records.push_back(resultstest::Completed(QStringLiteral("Н-1"), QStringLiteral("Обследуемый 1"),
                                                 archive::WallTime(start.addDays(50), QTime(10, 0)), 20, 0, 9.0, m_locale));
        records.push_back(resultstest::Unfinished(archive::ExamStatus::Interrupted, QStringLiteral("Н-99"),
                                                  QStringLiteral("Прерванный"), archive::WallTime(start.addDays(51), QTime(10, 0)),
                                                  6, 7));
        const StationHome home(records);
        std::vector<archive::ExamRecord> few(records.begin(), records.begin() + 3);
        const StationHome small(few);
        const QString group = QStringLiteral("по 40 завершённым обследованиям этой станции, 01.09.2026–10.10.2026");
        struct Case {
            const char* what;
            const StationHome* home;
            qint64 id;
            QString says;
        };
        const Case cases[] = {
            // Ten below and ten equal of 40: PR 100 × (10 + 5) / 40; T = 50 + 10 z(0.375).
            {"a first examination", &home, records[1].id,
             QStringLiteral("Сырой балл 10 из 20 · ПР 37,5 · стэнайн 4 · T 46,8 — ") + group},
            {"a retest", &home, records[40].id,
             QStringLiteral("Сырой балл 20 из 20 · ПР 87,5 · стэнайн 7 · T 61,5 — ") + group +
                 QStringLiteral(". Повторное обследование: в группу не входит, его балл завышен практикой")},
            {"a broken-off examination", &home, records[41].id,
             QStringLiteral("Обследование не завершено: сырого балла и рангов нет (нормы — ") + group + QStringLiteral(")")},
            {"too few for norms", &small, few[2].id,
             QStringLiteral("Сырой балл 15 из 20. Для норм слишком мало обследований: ранги не вычисляются (по 3 "
                            "завершённым обследованиям этой станции, 01.09.2026–03.09.2026; нужно не меньше 30)")},
        };
        for (const Case& c : cases) {
            const QString pdf = c.home->dir.filePath(QStringLiteral("%1.pdf").arg(c.id));
            QString err;
            QVERIFY2(c.home->Program({QStringLiteral("--export-pdf"), QString::number(c.id), pdf}, &err) == 0,
                     qPrintable(QString::fromUtf8(c.what) + u' ' + err));
            const QString text = Squeezed(Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
            QVERIFY2(text.contains(Squeezed(c.says)), qPrintable(QString::fromUtf8(c.what) + u'\n' + text));
            // The line of norms still leaves the charts room on the one page.
            const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                     qPrintable(QString::fromUtf8(c.what) + u'\n' + info));
        }
    }
#endif
};

QTEST_MAIN(ResultsPdfTest)
#include "results_pdf_test.moc"
