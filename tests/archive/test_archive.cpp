#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include "archivefixture.h"
#include "examfakes.h"
#include "station/archive/examlisting.h"
#include "station/archive/reportfiles.h"
#include "station/archive/upkeep.h"
#include "station/sqlbase/sqlbase.h"

namespace archivetest {
namespace {

using archive::ExamStatus;

class Journal : public ArchiveTest {};

// Index 0 of the task table is no task, so the loop starts at 1 and element 0 of the result is
// task 1's answer.
std::vector<int> AnswersOf(const exam::TaskTable& tasks) {
    std::vector<int> answers;
    for (int k = 1; k <= exam::TaskCount; ++k) answers.push_back(tasks[k].Answer);
    return answers;
}

// The answers a record must hold when the worked example stopped after task `last`: the table's
// own up to there, exam::NoAnswer beyond. For 3 that is 2, 4, 1 and then NoAnswer for the later
// tasks.
std::vector<int> WorkedAnswersThrough(int last) {
    std::vector<int> answers;
    for (int k = 1; k <= exam::TaskCount; ++k)
        answers.push_back(k <= last ? WorkedExample::Answers[k] : exam::NoAnswer);
    return answers;
}

TEST_F(Journal, WorkedExampleIsKeptWholeInTheDatabaseAndTheReportFile) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();
    archive.WaitUntilWritten();

    ASSERT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    const archive::ExamRecord& r = records[0];
    EXPECT_EQ(r.status, ExamStatus::Complete);
    EXPECT_EQ(r.code, QStringLiteral("К-25"));
    EXPECT_EQ(r.name, QStringLiteral("Тестовый Т.Т."));
    EXPECT_EQ(r.identifiedAt, archive::WallTime(QDate(2024, 3, 15), QTime(10, 12, 24)));
    ASSERT_TRUE(r.endTime.has_value());
    // From the identification, 183.462 s of instruction and 420.046 s over the 18 tasks make
    // 603.508 s, which carries 10:12:24 to 10:22:27. The rig's TimeOut sets the wall clock to that
    // end time itself, while the seconds come from the separate millisecond clock.
    EXPECT_EQ(*r.endTime, archive::WallTime(QDate(2024, 3, 15), QTime(10, 22, 27)));
    ASSERT_TRUE(r.instructionSeconds.has_value());
    EXPECT_DOUBLE_EQ(*r.instructionSeconds, 183.462);
    ASSERT_TRUE(r.score.has_value());
    EXPECT_EQ(r.score->Correct, 11);
    EXPECT_EQ(r.score->Answered, 15);
    // The mean runs over the 15 answered tasks only: the 18 tasks took 420.046 s, the unanswered
    // 6, 11 and 18 took 91.710 s of it, and the other 328.336 s divided by 15 give 21.889067. V is
    // the SD over the mean, 7.016106 / 21.889067 = 32.053%.
    EXPECT_NEAR(r.score->MeanSeconds, 21.889067, 1e-6);
    EXPECT_NEAR(r.score->SdSeconds, 7.016106, 1e-6);
    EXPECT_NEAR(r.score->VariationPercent, 32.053, 1e-3);
    EXPECT_EQ(AnswersOf(r.tasks), WorkedAnswersThrough(WorkedExample::LastTask));
    // Unanswered tasks keep their time too, and tasks 19 and 20, which the time-out cut off, must
    // hold zero. Task 18 has no Next; its 47.849 s come in with the time-out.
    for (int k = 1; k <= exam::TaskCount; ++k)
        EXPECT_DOUBLE_EQ(r.tasks[k].Seconds, static_cast<double>(WorkedExample::TaskMs[k]) / 1000.0)
            << "task " << k;

    // The report as the core wrote it, this examination's 32 lines.
    QStringList expected;
    for (const std::string& line : *rig.Exam().Report()) expected << QString::fromStdString(line);
    ASSERT_EQ(expected.size(), 32);
    EXPECT_EQ(r.report, expected);
    EXPECT_EQ(r.report[6], QStringLiteral("N+ ответов = 11 (из 15),  Tcp =  22 сек,  SD =   7 сек,  V = 32%"));

    // The report file: in the results folder, named from the time and the code, UTF-8 with
    // the platform's line ends, readable by the user only.
    EXPECT_EQ(r.reportFile, QDir(config.resultsFolder).filePath(QStringLiteral("2024-03-15_10-12-24_К-25.txt")));
    QFile file(r.reportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archive::ReportFileStore::Encode(expected));
    EXPECT_EQ(UnixMode(r.reportFile), 0600);
    EXPECT_EQ(UnixMode(config.resultsFolder), 0700);
    EXPECT_EQ(UnixMode(QFileInfo(config.databasePath).absolutePath()), 0700);
    // SQLite keeps recent changes in the -wal file and its index in -shm, so the same answers can
    // sit there and need the same 0600. These files come and go with the open connections, hence
    // the check for existence.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QFileInfo db(config.databasePath + suffix);
        if (db.exists()) {
            EXPECT_EQ(UnixMode(db.filePath()), 0600) << db.fileName().toStdString();
        }
    }
    // Only the report is left in the folder: no half-written file beside it.
    EXPECT_EQ(QDir(config.resultsFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// What a crash would leave behind at each point of the test is already on disk once the
// writer has caught up, which it does without anybody waiting for it.
TEST_F(Journal, EveryAnswerAndMoveIsOnDiskAsItHappens) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.Identify(WorkedExample::Code, WorkedExample::Name);
    archive.WaitUntilWritten();
    {
        const auto records = ReadAll(config.databasePath);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].status, ExamStatus::InProgress);
        EXPECT_FALSE(records[0].instructionSeconds.has_value());
    }
    rig.StartTest(WorkedExample::InstructionMs);
    archive.WaitUntilWritten();
    EXPECT_DOUBLE_EQ(ReadAll(config.databasePath)[0].instructionSeconds.value_or(-1), 183.462);

    rig.Answer(2);
    archive.WaitUntilWritten();
    EXPECT_EQ(ReadAll(config.databasePath)[0].tasks[1].Answer, 2);
    rig.Answer(5);  // a changed answer replaces the first one
    archive.WaitUntilWritten();
    EXPECT_EQ(ReadAll(config.databasePath)[0].tasks[1].Answer, 5);
    // Time is booked to a task on leaving it: the clock moves 12,231 ms, Enter closes task 1 with
    // 12.231 s, and the record points at task 2.
    rig.Next(12'231);
    archive.WaitUntilWritten();
    const auto afterMove = ReadAll(config.databasePath)[0];
    EXPECT_DOUBLE_EQ(afterMove.tasks[1].Seconds, 12.231);
    EXPECT_EQ(afterMove.currentTask, 2);
    EXPECT_EQ(afterMove.status, ExamStatus::InProgress);
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

TEST_F(Journal, ClosingBeforeTheTimeOutKeepsTheAnswersAsInterrupted) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    {
        ExamRig rig(&archive);
        // Stops right after the answer to task 7, with no Next and no time-out, so Close meets a
        // test still running. The answers expected are 2, 4, 1, 3, 5, none, 5.
        rig.RunWorkedExample(7);
        rig.Close();
    }
    archive.WaitUntilWritten();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Interrupted);
    EXPECT_EQ(AnswersOf(records[0].tasks), WorkedAnswersThrough(7));
    EXPECT_FALSE(records[0].score.has_value());
    EXPECT_TRUE(records[0].report.isEmpty());
    // The folder itself is missing, since nothing had to be written there; starting the archive
    // does not create it.
    EXPECT_FALSE(QFileInfo::exists(config.resultsFolder)) << "no report file for a discarded examination";
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

TEST_F(Journal, RestartThroughAboutOkMarksTheAbandonedAttempt) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample(3);
    rig.AboutOk();  // the fields still hold the code and name: a new examination begins
    // One second of instruction marks this attempt: the report's header line must read 1, not the
    // first attempt's 183.
    rig.StartTest(1'000);
    rig.Answer(4);
    rig.TimeOut(5'000, {2024, 3, 15, 10, 30, 0, 0});
    archive.WaitUntilWritten();

    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].status, ExamStatus::Interrupted);
    EXPECT_EQ(AnswersOf(records[0].tasks), WorkedAnswersThrough(3));
    EXPECT_EQ(records[1].status, ExamStatus::Complete);
    EXPECT_EQ(records[1].tasks[1].Answer, 4);
    ASSERT_TRUE(records[1].score.has_value());
    EXPECT_EQ(records[1].score->Answered, 1);
    // Only the second attempt's own report, not the header of the first one before it.
    ASSERT_EQ(records[1].report.size(), 32);
    EXPECT_EQ(records[1].report[4], QStringLiteral("T-инструкции       1 сек"));
}

TEST_F(Journal, StartMarksRecordsLeftInProgressAsInterrupted) {
    {
        archive::ResultsArchive first(config, Collect());
        first.Start();
        ExamRig done(&first);
        done.RunWorkedExample();
        ExamRig crashed(&first);  // never closed: as after a power cut
        crashed.RunWorkedExample(5);
    }
    {
        const auto before = ReadAll(config.databasePath);
        ASSERT_EQ(before.size(), 2u);
        // Pins the starting point: the first archive is gone and the record is still in progress.
        // Had its destructor closed the record, the check after the restart would prove nothing.
        ASSERT_EQ(before[1].status, ExamStatus::InProgress);
    }
    archive::ResultsArchive second(config, Collect());
    second.Start();
    second.WaitUntilWritten();
    const auto after = ReadAll(config.databasePath);
    EXPECT_EQ(after[0].status, ExamStatus::Complete);
    EXPECT_EQ(after[1].status, ExamStatus::Interrupted);
    EXPECT_EQ(AnswersOf(after[1].tasks), WorkedAnswersThrough(5));
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

// The start-up check reads which examinations are left in progress and then marks them; the
// station's delivery writes its ledger in the same file at the same moment. Its write may come in
// between: both must land, the check's mark included (it was refused as "locked" at once when
// the check read before it asked to write).
TEST_F(Journal, StartUpCheckAndAWriteBesideItBothLand) {
    {
        archive::ResultsArchive first(config, Collect());
        first.Start();
        ExamRig crashed(&first);  // never closed: as after a kill
        crashed.RunWorkedExample(5);
    }
    std::atomic<bool> written{false};
    QString otherError;
    std::thread other;
    const auto writeBeside = [&] {
        sqlbase::Connection connection("beside");
        sqlbase::SqliteOptions options;
        options.busyTimeout = std::chrono::milliseconds(10000);
        otherError = sqlbase::OpenSqlite(connection, config.databasePath, options);
        if (otherError.isEmpty()) {
            QSqlQuery q(connection.Db());
            if (!q.exec(QStringLiteral("INSERT INTO central_connection (connection, centre, met_at) "
                                       "VALUES ('host=centre', 'c1', '2024-03-15T10:00:00.000Z')")))
                otherError = sqlbase::Failure(QStringLiteral("the other write"), q);
        }
        written = true;
    };
    int asked = 0;
    const QString error = archive::MarkAbandonedInterrupted(
        config.databasePath,
        [&](const QString&) {
            // Between the check's reading and its marking, the other connection writes; it
            // either commits now or waits for the check's commit (at most half a second here).
            if (asked++ == 0) {
                other = std::thread(writeBeside);
                for (int i = 0; i < 50 && !written; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        });
    if (other.joinable()) other.join();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(otherError.isEmpty()) << otherError.toStdString();
    const auto after = ReadAll(config.databasePath);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].status, ExamStatus::Interrupted);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(config.databasePath);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM central_connection")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << "the other connection's write";
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
}

// The results window's list is read while a station writes: a writer holding the database
// longer than any wait of the reader's (1.5 s) keeps it from nothing already committed.
TEST_F(Journal, ListIsReadWhileAnotherConnectionHoldsTheWriteLock) {
    {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.RunWorkedExample();
        archive.WaitUntilWritten();
    }
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(begin);
        std::binary_semaphore locked{0};
        std::thread writer([&] {
            sqlbase::Connection connection("writer");
            ASSERT_EQ(sqlbase::OpenSqlite(connection, config.databasePath, {}), QString());
            QSqlQuery q(connection.Db());
            EXPECT_TRUE(q.exec(QString::fromLatin1(begin)));
            EXPECT_TRUE(q.exec(QStringLiteral("UPDATE examination SET name = 'changing'")));
            locked.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            q.exec(QStringLiteral("ROLLBACK"));
        });
        locked.acquire();
        std::vector<archive::ExamSummary> exams;
        const QString error = archive::ReadExamSummaries(config.databasePath, exams);
        writer.join();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(exams.size(), 1u);
        EXPECT_EQ(exams[0].name, QStringLiteral("Тестовый Т.Т.")) << "only what was committed";
    }
}

TEST_F(Journal, ReportFileNeverReplacesAnEarlierOne) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    // The folder has to be made here, because Start alone does not create it.
    QDir().mkpath(config.resultsFolder);
    const QString taken = QDir(config.resultsFolder).filePath(QStringLiteral("2024-03-15_10-12-24_К-25.txt"));
    {
        QFile earlier(taken);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier report\n");
    }
    ExamRig rig(&archive);
    rig.RunWorkedExample();
    archive.WaitUntilWritten();

    QFile earlier(taken);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("an earlier report\n"));
    ASSERT_TRUE(archive.LastExamination().has_value());
    // The taken name gets a counter before the extension, and the archive reports the name really
    // used, so the record still leads to the right file.
    EXPECT_EQ(archive.LastExamination()->reportFile,
              QDir(config.resultsFolder).filePath(QStringLiteral("2024-03-15_10-12-24_К-25 (2).txt")));
    EXPECT_TRUE(QFileInfo::exists(archive.LastExamination()->reportFile));
}

TEST_F(Journal, HostileCodesKeepTheirReportInsideTheResultsFolder) {
    // Each entry strains the file name differently: steps up the tree, a Windows device name,
    // separators and a colon, no visible text, 10,240 characters where file systems commonly allow
    // about 255, and marks that change the reading direction.
    const std::vector<std::string> codes = {"../../x", "CON", "a/b\\c:d", "",
                                            std::string(10 * 1024, 'k'),
                                            "\u200F\u202Eкод\u202C"};
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    for (const std::string& code : codes) {
        // A fresh rig per code gives each examination the same starting clock, so the time part of
        // the file name cannot keep two reports apart.
        ExamRig rig(&archive);
        // The identification takes no empty code; a blank one leaves nothing for the name.
        rig.Identify(code.empty() ? " " : code, "Тестовый Т.Т.");
        rig.StartTest(1'000);
        rig.TimeOut(420'000, {2024, 3, 15, 10, 30, 0, 0});
    }
    archive.WaitUntilWritten();
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), codes.size());
    QSet<QString> files;
    for (const auto& r : records) {
        SCOPED_TRACE(r.code.left(40).toStdString());
        EXPECT_EQ(r.status, ExamStatus::Complete);
        EXPECT_EQ(QFileInfo(r.reportFile).absolutePath(), QFileInfo(config.resultsFolder).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(r.reportFile).isFile());
        files.insert(r.reportFile);
        // The code is kept whole in the database and in the report, whatever the file name.
        EXPECT_EQ(r.report[2], r.code);
    }
    EXPECT_EQ(files.size(), static_cast<qsizetype>(codes.size()));
    EXPECT_EQ(records[4].code.size(), 10 * 1024);
    // Nothing written beside or above the results folder.
    QStringList top = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    top.sort();
    EXPECT_EQ(top, QStringList({QStringLiteral("Documents"), QStringLiteral("data"), QStringLiteral("tmp")}));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Documents"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("ORVID-Figure")});
    EXPECT_TRUE(FallbackFolders().isEmpty());
}

// The disk never holds up the examination: while the writer is stuck on the first
// examination's result, a whole second examination runs to its end; then both are written, in
// the order they happened.
TEST_F(Journal, ExaminationRunsOnWhileTheDiskIsSlowAndNothingIsLost) {
    // These three come before the archive so that they are destroyed after it: the observer holds
    // references to them and can still run while the archive finishes its remaining writes on the
    // way out.
    std::binary_semaphore go{0};
    std::atomic<bool> heldUp{false};
    std::atomic<bool> stuck{false};
    archive::ResultsArchive archive(config, Collect());
    archive.ObserveSteps([&](archive::WriteStep step) {
        // Holds only the first committed result. Any other step returns before the exchange is
        // reached; the first ResultCommitted finds heldUp false and sets it, and the second
        // examination's finds it true and passes.
        if (step != archive::WriteStep::ResultCommitted || heldUp.exchange(true)) return;
        stuck = true;
        // The 20-second limit lets a failing run end: without it, an ASSERT that returns early
        // would leave the writer blocked, with nobody to release it.
        go.try_acquire_for(std::chrono::seconds(20));
        stuck = false;
    });
    archive.Start();
    {
        ExamRig first(&archive);
        first.RunWorkedExample();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stuck && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(stuck) << "the writer never reached the first result";
    ExamRig second(&archive);
    second.Identify("К-26", "Петров П.П.");
    second.StartTest(1'000);
    second.Answer(3);
    second.Next(2'000);
    second.Answer(5);
    second.TimeOut(418'000, {2024, 3, 15, 10, 40, 0, 0});
    // Sampled before the release. Had a key press of the second examination waited for the writer,
    // the observer's 20 seconds would have run out first and stuck would be false again.
    const bool stillStuck = stuck;
    go.release();
    archive.WaitUntilWritten();
    EXPECT_TRUE(stillStuck) << "the second examination waited for the first one's writes";

    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].code, QStringLiteral("К-25"));
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    EXPECT_EQ(AnswersOf(records[0].tasks), WorkedAnswersThrough(WorkedExample::LastTask));
    EXPECT_EQ(records[1].code, QStringLiteral("К-26"));
    EXPECT_EQ(records[1].status, ExamStatus::Complete);
    EXPECT_EQ(records[1].tasks[1].Answer, 3);
    EXPECT_EQ(records[1].tasks[2].Answer, 5);
    EXPECT_DOUBLE_EQ(records[1].tasks[1].Seconds, 2.0);
    for (const auto& r : records) EXPECT_TRUE(QFileInfo(r.reportFile).isFile()) << r.code.toStdString();
}

// Closing the station right after the last key: everything that was on screen is on disk once
// the archive is gone, with nobody waiting for it before.
TEST_F(Journal, ClosingRightAfterTheLastKeyLosesNothing) {
    {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.RunWorkedExample(12);
        rig.Close();
    }
    // No WaitUntilWritten: the block's end destroys the rig, then the archive, and the archive's
    // destructor has to finish the pending writes before it returns.
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Interrupted);
    EXPECT_EQ(AnswersOf(records[0].tasks), WorkedAnswersThrough(12));
    EXPECT_TRUE(records[0].session.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

}  // namespace
}  // namespace archivetest
