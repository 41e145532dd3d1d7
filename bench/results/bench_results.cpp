// The results window over an archive of 10 000 examinations (written first, as a station keeps
// them: a row per examination and one per task, with the report): the time to open the window
// with its list filled and the first examination shown (and then with the norms placed beside
// it), and the time the list takes to narrow at each keystroke of a filter and at a change of the
// date range, with the norms of the narrowed list computed and shown.
//   bench_results [examinations] [archive file]
// An archive file that exists already is measured as it is. Run it on the platform users see
// (QT_QPA_PLATFORM=xcb under Xvfb: run_window.sh runs both) as well as offscreen; the platform and the
// machine's load are printed beside the figures (on a machine busy with other work the
// wall-clock figures grow with the load, the processor time much less).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "exam/constants.h"
#include "station/archive/resultsdatabase.h"
#include "station/results/datebound.h"
#include "station/results/examlist.h"
#include "station/results/resultswindow.h"
#include "station/results/statsview.h"

#include "machine_load.h"

namespace {

const char* const Surnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов",
                                "Васильев", "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов"};

QString Fill(const QString& path, int count) {
    archive::ResultsDatabase db;
    if (QString error = db.Open(path); !error.isEmpty()) return error;
    QStringList report;
    for (int i = 0; i < 32; ++i) report << QStringLiteral("    2      12,23     2     +    %1").arg(i);
    for (int n = 0; n < count; ++n) {
        archive::ExamRecord r;
        r.code = QStringLiteral("%1-%2").arg(QChar(u'А' + n % 30)).arg(n, 5, 10, QChar(u'0'));
        r.name = QStringLiteral("%1 %2.%3.")
                     .arg(QString::fromUtf8(Surnames[n % 12]))
                     .arg(QChar(u'А' + n % 29))
                     .arg(QChar(u'А' + (n / 7) % 29));
        r.identifiedAt = archive::WallTime(QDate(2020, 1, 1).addDays(n / 8), QTime(9 + n % 8, 15, 0));
        r.instructionSeconds = 120.0;
        r.endTime = r.identifiedAt.addSecs(560);
        r.status = n % 50 == 7 ? archive::ExamStatus::Interrupted : archive::ExamStatus::Complete;
        for (int k = 1; k <= exam::TaskCount; ++k)
            r.tasks[k] = {10.0 + (n + k) % 20, (n + k) % 4 == 0 ? exam::NoAnswer : (n + k) % 5 + 1};
        if (r.status == archive::ExamStatus::Complete) {
            r.score = exam::TestScore{11, 15, 21.9, 7.0, 32.0};
            r.report = report;
        }
        if (QString error = db.Insert(r); !error.isEmpty()) return error;
    }
    return {};
}

// Until the window has its list and its first examination shown, as a user sees it.
void WaitFilled(results::ResultsWindow& window) {
    while (window.Reading() || !window.Shown()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

const results::NormGroup& Norms(const results::ResultsWindow& window) {
    return *window.findChild<const results::NormsPanel*>(QStringLiteral("Norms"))->Group();
}

// Until the norms of the list as narrowed are computed and shown beside the examination.
void WaitNorms(results::ResultsWindow& window) {
    while (!Norms(window).Ready()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Processor time of the program in ms: on a machine shared with other work the wall-clock
// figures grow with the load, this one much less.
double CpuMs() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

using benchload::LoadText;

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("results.sqlite"));
    QTextStream out(stdout);
    out << "platform " << QGuiApplication::platformName() << ", " << LoadText() << "\n";

    if (QFileInfo::exists(path)) {
        std::vector<results::ExamListRow> rows;
        if (QString error = results::ReadExamList(path, rows); !error.isEmpty()) {
            out << "archive: " << error << "\n";
            return 1;
        }
        count = static_cast<int>(rows.size());
        out << "archive " << path << " of " << count << " examinations\n";
    } else {
        QElapsedTimer fill;
        fill.start();
        if (QString error = Fill(path, count); !error.isEmpty()) {
            out << "archive: " << error << "\n";
            return 1;
        }
        out << "archive of " << count << " examinations written in " << Ms(fill) << " ms\n";
    }

    // Opening: the list read and shown, the newest examination chosen with its report and charts.
    std::vector<double> opens, openCpu, normed, normedCpu;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = CpuMs();
        results::ResultsWindow window(path);
        window.show();
        QApplication::processEvents();
        WaitFilled(window);
        opens.push_back(Ms(t));
        openCpu.push_back(CpuMs() - cpu);
        WaitNorms(window);
        normed.push_back(Ms(t));
        normedCpu.push_back(CpuMs() - cpu);
        if (window.Model()->rowCount() != count) {
            out << "the list holds " << window.Model()->rowCount() << " rows\n";
            return 1;
        }
    }
    std::sort(opens.begin(), opens.end());
    std::sort(openCpu.begin(), openCpu.end());
    out << "open " << count << " examinations (window shown, first one chosen): median "
        << opens[opens.size() / 2] << " ms, worst " << opens.back() << " ms; processor time median "
        << openCpu[openCpu.size() / 2] << " ms\n";
    std::sort(normed.begin(), normed.end());
    std::sort(normedCpu.begin(), normedCpu.end());
    out << "  the norms placed beside it: median " << normed[normed.size() / 2] << " ms, worst " << normed.back()
        << " ms; processor time median " << normedCpu[normedCpu.size() / 2] << " ms\n";

    std::vector<double> reads, readCpu;
    for (int i = 0; i < 5; ++i) {
        std::vector<results::ExamListRow> rows;
        QElapsedTimer read;
        read.start();
        const double cpu = CpuMs();
        results::ReadExamList(path, rows);
        reads.push_back(Ms(read));
        readCpu.push_back(CpuMs() - cpu);
    }
    std::sort(reads.begin(), reads.end());
    std::sort(readCpu.begin(), readCpu.end());
    out << "  of which reading the list from the database: median " << reads[reads.size() / 2]
        << " ms; processor time " << readCpu[readCpu.size() / 2] << " ms\n";

    // Narrowing: each keystroke of "Петров А" typed into the filter box, with the window's
    // list redrawn and the norms of the narrowed list computed and shown, then the date range.
    results::ResultsWindow window(path);
    window.show();
    WaitFilled(window);
    WaitNorms(window);
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
    const QString typed = QStringLiteral("петров а");
    std::vector<double> strokes, handled;
    const double filterCpu = CpuMs();
    for (int round = 0; round < 5; ++round) {
        filter->clear();
        WaitNorms(window);
        for (qsizetype i = 1; i <= typed.size(); ++i) {
            QElapsedTimer t;
            t.start();
            filter->setText(typed.left(i));
            handled.push_back(Ms(t));
            WaitNorms(window);
            strokes.push_back(Ms(t));
        }
    }
    std::sort(handled.begin(), handled.end());
    const double strokeCpu = (CpuMs() - filterCpu) / static_cast<double>(strokes.size());
    std::sort(strokes.begin(), strokes.end());
    double sum = 0;
    for (double ms : strokes) sum += ms;
    out << "filter keystroke over " << count << " examinations (" << window.Model()->rowCount()
        << " left), " << strokes.size() << " keys: mean " << sum / static_cast<double>(strokes.size())
        << " ms, 90% " << strokes[strokes.size() * 9 / 10] << " ms, worst " << strokes.back()
        << " ms; processor time mean " << strokeCpu << " ms; " << LoadText() << "\n";

    out << "  of which the window's handling before painting: median " << handled[handled.size() / 2]
        << " ms, worst " << handled.back() << " ms\n";
    // The list's narrowing alone, without the window.
    {
        results::ExamListModel model;
        std::vector<results::ExamListRow> rows = window.Model()->AllRows();
        model.SetRows(std::move(rows));
        std::vector<double> alone;
        for (int round = 0; round < 5; ++round) {
            model.SetFilterText({});
            for (qsizetype i = 1; i <= typed.size(); ++i) {
                QElapsedTimer t;
                t.start();
                model.SetFilterText(typed.left(i));
                alone.push_back(Ms(t));
            }
        }
        std::sort(alone.begin(), alone.end());
        out << "  of which the list's model alone: median " << alone[alone.size() / 2] << " ms, worst "
            << alone.back() << " ms\n";
    }
    filter->clear();
    WaitNorms(window);
    auto* from = window.findChild<results::DateBoundEdit*>(QStringLiteral("DateFrom"));
    QElapsedTimer t;
    t.start();
    from->SetDate(QDate(2022, 6, 1));
    WaitNorms(window);
    out << "date range change: " << Ms(t) << " ms (" << window.Model()->rowCount() << " left); " << LoadText()
        << "\n";
    return 0;
}
