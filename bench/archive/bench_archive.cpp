// bench_archive [EXAMINATIONS]: prints the cost of the archive on the station's UI thread and
// of the export of EXAMINATIONS examinations (10 000 unless given).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "station/archive/csvexport.h"
#include "station/archive/resultsarchive.h"
#include "station/archive/resultsdatabase.h"

namespace {

struct Summary {
    double median, p90, p99, max;
};

// Picks each figure by rank from the sorted samples, rounding the rank down and not interpolating.
// With 3000 samples the median is element 1499 (0.5 * 2999 = 1499.5), p90 is element 2699 and p99
// is element 2969. Needs at least one sample. The vector is taken by value, so sorting leaves the
// caller's order alone.
Summary Summarize(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    return {at(0.5), at(0.9), at(0.99), ms.back()};
}

void Print(const char* what, const Summary& s) {
    std::printf("%-34s median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, s.median, s.p90,
                s.p99, s.max);
}

// Converts to floating-point milliseconds, so that parts of a millisecond survive; the figures of
// interest lie below one.
double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, as are negative counts, so the
    // big database gets at least one row.
    const int examinations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10'000;
    // Declared before the journal and the databases, so it is destroyed after them: the files are
    // removed only once their users are gone.
    QTemporaryDir dir;
    archive::ArchiveConfig config{dir.filePath(QStringLiteral("results.sqlite")),
                                  dir.filePath(QStringLiteral("reports")), dir.path()};
    int failures = 0;
    // A reported failure is counted and printed but does not stop the run; the count decides the
    // exit code at the end. The callback holds a reference to the counter, which therefore has to
    // be declared before the journal.
    archive::ResultsArchive journal(config, [&](const std::string& message) {
        ++failures;
        std::fprintf(stderr, "%s\n", message.c_str());
    });
    // The journal is taken through one examination in the order of a real one: start,
    // identification, start of the test, key presses, end. Only the key presses and the end are
    // timed.
    journal.Start();
    journal.IdentificationAccepted("К-25", "Тестовый Т.Т.", {2024, 3, 15, 10, 12, 24, 0});
    journal.TestStarted(183.462);

    // An answer changes one task's answer; a move adds time to the task left and changes the
    // task on screen. Each is what the station does on one key press.
    // Each also adds a step to the examinee's path, told to the journal just before.
    exam::TaskTable tasks{};
    // Tasks are numbered from 1 to TaskCount, and the number indexes the table directly.
    int current = 1;
    std::int64_t ms = 0;
    std::vector<double> answers, moves;
    constexpr int Rounds = 3000;
    for (int i = 0; i < Rounds; ++i) {
        tasks[current].Answer = 1 + i % 5;
        // The path's clock advances 700 ms before the answer and 534 ms before the move, 1234 ms a
        // round, which matches the 1.234 s added to the task's time below.
        ms += 700;
        auto t0 = std::chrono::steady_clock::now();
        // Both calls lie inside the timed stretch, since one key press costs the UI thread the two
        // together.
        journal.PathStepTaken({exam::PathStep::Kind::Answer, ms, current, tasks[current].Answer});
        journal.ResultsChanged(tasks, current);
        answers.push_back(Ms(std::chrono::steady_clock::now() - t0));

        // The time goes to the task being left, so this has to come before the current task
        // changes.
        tasks[current].Seconds += 1.234;
        // After the last task the remainder is 0 and the next is task 1 again, so the rounds can
        // go on past TaskCount.
        current = current % exam::TaskCount + 1;
        ms += 534;
        t0 = std::chrono::steady_clock::now();
        // A move's step names the task arrived at, not the one left, and carries 0 in place of an
        // answer.
        journal.PathStepTaken({exam::PathStep::Kind::Move, ms, current, 0});
        journal.ResultsChanged(tasks, current);
        moves.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    std::printf("Archive on the UI thread (%d key presses of each kind, WAL):\n", Rounds);
    Print("  recorded answer", Summarize(answers));
    Print("  move between tasks", Summarize(moves));
    std::printf("  target: median of a recorded answer under 0.5 ms\n");

    std::vector<std::string> report(32, std::string("Результаты выполнения теста \"Фигуры\""));
    auto t0 = std::chrono::steady_clock::now();
    // Happens once in an examination, so it is printed as a single sample and not as a median.
    journal.TestFinished({11, 15, 21.889067, 7.016106, 32.053}, tasks, report, {2024, 3, 15, 10, 22, 27, 0});
    std::printf("  time-out (record, report file)   %.3f ms\n", Ms(std::chrono::steady_clock::now() - t0));

    // Ten thousand examinations in a database of their own.
    const QString bigPath = dir.filePath(QStringLiteral("big.sqlite"));
    {
        // The writing database lives only in this block and is gone before the reader opens the
        // same file.
        archive::ResultsDatabase db;
        if (const QString e = db.Open(bigPath); !e.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(e));
            return 1;
        }
        archive::ExamRecord r;
        r.status = archive::ExamStatus::Complete;
        r.score = exam::TestScore{11, 15, 21.889067, 7.016106, 32.053};
        r.instructionSeconds = 183.462;
        r.report = QStringList(32, QStringLiteral("    2      12,23     2     +    1"));
        for (int k = 1; k <= exam::TaskCount; ++k) r.tasks[k] = {10.0 + k * 1.111, 1 + k % 5};
        // A path of 49 steps: an answer on each task, a change on every second one, a move after each
        // but the last.
        r.pathRecorded = true;
        // Each task takes a slot of 20 s that ends at k * 20,000 ms. Task 2 gives an answer at
        // 31,000, a changed answer at 36,000 and the move to task 3 at 40,000, so the times rise
        // along the whole path.
        for (int k = 1; k <= exam::TaskCount; ++k) {
            r.path.push_back({exam::PathStep::Kind::Answer, k * 20'000 - 9'000, k, 1 + k % 5});
            if (k % 2 == 0) r.path.push_back({exam::PathStep::Kind::Answer, k * 20'000 - 4'000, k, 1 + (k + 1) % 5});
            if (k < exam::TaskCount) r.path.push_back({exam::PathStep::Kind::Move, k * 20'000, k + 1, 0});
        }
        QElapsedTimer fill;
        fill.start();
        for (int i = 0; i < examinations; ++i) {
            // One record serves for all the rows, so its id goes back to 0 before each insertion;
            // the score, the report and the path stay the same.
            r.id = 0;
            r.code = QStringLiteral("К-%1").arg(i);
            // The semicolon and the double quotes in the name make the export deal with characters
            // that are special in CSV.
            r.name = QStringLiteral("Тестовый; \"Т.Т.\" %1").arg(i);
            // Examinations start ten minutes apart round the clock: number 144 falls on the next
            // day at the same time, and 10,000 of them span about 69 days.
            r.identifiedAt = archive::WallTime(QDate(2024, 3, 15), QTime(10, 12, 24)).addSecs(i * 600);
            r.endTime = r.identifiedAt.addSecs(600);
            if (const QString e = db.Insert(r); !e.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(e));
                return 1;
            }
        }
        std::printf("Filled %d examinations in %.2f s\n", examinations, static_cast<double>(fill.elapsed()) / 1000.0);
    }
    archive::ResultsDatabase reader;
    if (const QString e = reader.Open(bigPath, archive::ResultsDatabase::Mode::ReadOnly); !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    // Filled in by the export, and used again below as the number of examinations read with their
    // paths.
    int rows = 0;
    t0 = std::chrono::steady_clock::now();
    const QString e = archive::ExportCsv(reader, csv, QLocale(QLocale::Russian, QLocale::Russia), &rows);
    // The clock is read before the error check and the look at the file's size, so neither counts
    // as export time.
    const double exportMs = Ms(std::chrono::steady_clock::now() - t0);
    if (!e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    std::printf("Export of %d examinations to CSV: %.3f s (%.1f MB); target under 2 s\n", rows,
                exportMs / 1000.0, static_cast<double>(QFileInfo(csv).size()) / 1e6);

    // Every examination with its path, as a reader of the whole archive gets them.
    std::size_t steps = 0;
    t0 = std::chrono::steady_clock::now();
    // Adding up the steps shows that the paths really were read: 49 steps each make 490,000 for
    // 10,000 examinations.
    if (const QString error = reader.ForEach([&](const archive::ExamRecord& r) { steps += r.path.size(); }, false);
        !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Reading %d examinations with their paths (%zu steps): %.3f s\n", rows, steps,
                Ms(std::chrono::steady_clock::now() - t0) / 1000.0);
    // Only the journal's failures get this far, as errors of the big database have already ended
    // the run. The figures are printed all the same, but the exit code is 1.
    if (failures) std::printf("%d failures reported by the archive\n", failures);
    return failures ? 1 : 0;
}
