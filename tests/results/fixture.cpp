#include "fixture.h"

#include <QTest>

#include "exam/constants.h"
#include "exam/report.h"
#include "exam/scoring.h"
#include "station/regional/regional.h"
#include "station/results/resultswindow.h"

namespace resultstest {

namespace {

exam::LocalDateTime LocalOf(const QDateTime& t) {
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
            t.time().minute(), t.time().second(), t.time().msec()};
}

void Score(archive::ExamRecord& r, const QLocale& locale) {
    r.status = archive::ExamStatus::Complete;
    r.score = exam::ScoreAnswers(r.tasks);
    const station::LocaleSettings regional(locale);
    exam::ReportLines lines;
    exam::WriteReportHeader(lines, regional, r.code.toStdString(), r.name.toStdString(),
                            LocalOf(r.identifiedAt));
    exam::WriteInstructionTime(lines, regional, *r.instructionSeconds);
    exam::WriteEndTime(lines, regional, LocalOf(*r.endTime));
    exam::WriteResultBlock(lines, regional, *r.score, r.tasks);
    r.report.clear();
    for (const std::string& line : lines) r.report << QString::fromStdString(line);
}

}  // namespace

bool Settled(results::ResultsWindow& window) {
    return QTest::qWaitFor([&] { return !window.Reading(); }, 30000);
}

archive::ExamRecord WorkedExample(const QLocale& locale) {
    return WorkedExample(locale, QStringLiteral("К-25"), QStringLiteral("Тестовый Т.Т."));
}

archive::ExamRecord WorkedExample(const QLocale& locale, const QString& code, const QString& name) {
    archive::ExamRecord r;
    r.code = code;
    r.name = name;
    r.identifiedAt = archive::WallTime(QDate(2024, 3, 15), QTime(10, 12, 24));
    r.instructionSeconds = 183.462;
    r.endTime = archive::WallTime(QDate(2024, 3, 15), QTime(10, 22, 27));
    const int answers[] = {2, 4, 1, 3, 5, -1, 5, 2, 1, 2, -1, 2, 3, 2, 3, 4, 4, -1, -1, -1};
    const double seconds[] = {12.231, 20.908, 28.472, 16.650, 22.013, 8.344, 24.780,
                              31.126, 17.003, 14.491, 35.517, 19.870, 38.238, 26.601,
                              20.117, 23.952, 11.884, 47.849, 0, 0};
    for (int k = 1; k <= exam::TaskCount; ++k) r.tasks[k] = {seconds[k - 1], answers[k - 1]};
    r.currentTask = 18;
    r.path = WorkedPath();
    r.pathRecorded = true;
    Score(r, locale);
    return r;
}

std::vector<exam::PathStep> WorkedPath() {
    using Kind = exam::PathStep::Kind;
    const int answers[] = {2, 4, 1, 3, 5, -1, 5, 2, 1, 2, -1, 2, 3, 2, 3, 4, 4};
    std::vector<exam::PathStep> path;
    std::int64_t ms = 0;
    for (int k = 1; k <= 17; ++k) {
        ms += 15000;
        if (answers[k - 1] != -1) path.push_back({Kind::Answer, ms - 2000, k, answers[k - 1]});
        path.push_back({Kind::Move, ms, k + 1, 0});
    }
    // Back to task 3 to change its answer, then on to 18 for the rest of the time.
    path.push_back({Kind::Move, 270000, 3, 0});
    path.push_back({Kind::Answer, 290000, 3, 3});
    path.push_back({Kind::Move, 300000, 18, 0});
    return path;
}

archive::ExamRecord Unfinished(archive::ExamStatus status, const QString& code, const QString& name,
                               const QDateTime& at, int answered, int current) {
    archive::ExamRecord r;
    r.code = code;
    r.name = name;
    r.identifiedAt = at;
    r.instructionSeconds = 60.0;
    r.status = status;
    for (int k = 1; k <= answered; ++k) r.tasks[k] = {10.0 * k, exam::AnswerKey[k]};
    r.currentTask = current;
    r.tasks[current].Seconds += 5.0;
    return r;
}

archive::ExamRecord Completed(const QString& code, const QString& name, const QDateTime& at,
                              int right, int wrong, double secondsEach, const QLocale& locale) {
    archive::ExamRecord r;
    r.code = code;
    r.name = name;
    r.identifiedAt = at;
    r.instructionSeconds = 90.0;
    r.endTime = at.addSecs(600);
    for (int k = 1; k <= exam::TaskCount; ++k) {
        r.tasks[k].Seconds = secondsEach;
        if (k <= right) r.tasks[k].Answer = exam::AnswerKey[k];
        else if (k <= right + wrong) r.tasks[k].Answer = exam::AnswerKey[k] % 5 + 1;
    }
    r.currentTask = exam::TaskCount;
    Score(r, locale);
    return r;
}

void WriteArchive(const QString& path, std::vector<archive::ExamRecord>& records) {
    archive::ResultsDatabase db;
    const QString error = db.Open(path);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (archive::ExamRecord& r : records) {
        const QString insertError = db.Insert(r);
        QVERIFY2(insertError.isEmpty(), qPrintable(insertError));
    }
}

}  // namespace resultstest
