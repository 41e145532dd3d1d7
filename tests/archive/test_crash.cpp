#include <QProcess>

#include "archivefixture.h"
#include "examfakes.h"

namespace archivetest {
namespace {

using archive::ExamStatus;

// A station process of its own: the archive's crash driver, started on the test's folders.
class Station {
public:
    Station(const archive::ArchiveConfig& config, int lastTask, const QString& killAt = {}) {
        QStringList args{config.databasePath, config.resultsFolder, config.fallbackFolder,
                         QString::number(lastTask)};
        if (!killAt.isEmpty()) args << killAt;
        m_process.start(QStringLiteral(CRASH_DRIVER), args);
    }
    ~Station() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Waits until the station has written the answers it was to give.
    bool Answered() {
        QByteArray said;
        while (!said.contains("answered\n") && m_process.waitForReadyRead(30'000))
            said += m_process.readAllStandardOutput();
        return said.contains("answered\n");
    }
    // Kills it outright: SIGKILL, no handler, no clean-up.
    void Kill() {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
};

// A station killed outright in the middle of the test leaves a record that the next start
// marks interrupted, with every answer given before the kill.
TEST_F(ArchiveTest, KilledDuringTheTestLeavesAnInterruptedRecordWithEveryAnswer) {
    constexpr int lastTask = 9;
    Station station(config, lastTask);
    ASSERT_TRUE(station.Answered()) << station.Process().readAllStandardError().toStdString();
    station.Kill();
    ASSERT_EQ(station.Process().exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(station.Process().readAllStandardError().isEmpty());

    {
        const auto left = ReadAll(config.databasePath);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].status, ExamStatus::InProgress);
    }

    archive::ResultsArchive restarted(config, Collect());
    restarted.Start();
    restarted.WaitUntilWritten();
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    const archive::ExamRecord& r = records[0];
    EXPECT_EQ(r.status, ExamStatus::Interrupted);
    EXPECT_EQ(r.code, QStringLiteral("К-25"));
    for (int k = 1; k <= exam::TaskCount; ++k) {
        EXPECT_EQ(r.tasks[k].Answer, k <= lastTask ? WorkedExample::Answers[k] : exam::NoAnswer) << "task " << k;
        EXPECT_DOUBLE_EQ(r.tasks[k].Seconds,
                         k < lastTask ? static_cast<double>(WorkedExample::TaskMs[k]) / 1000.0 : 0.0)
            << "task " << k;
    }
    EXPECT_EQ(r.currentTask, lastTask);
    EXPECT_FALSE(r.score.has_value());
    EXPECT_TRUE(r.session.isEmpty());
}

// The station killed at each step of keeping the result of its time-out. Whatever the step, the
// database holds the completed result; the next start writes the report file that is missing,
// names the one that is there, and removes the temporary files, so that in the end there is
// one record, complete, and one report file with its text.
struct KillPoint {
    const char* step;
    bool reportFileLeft;   // the report file under its name, right after the kill
    int temporaryLeft;     // a temporary file of the report, right after the kill: 1 yes, 0 no,
                           // -1 as the file system has it (an unnamed one goes with the process)
    bool fileRecorded;     // the database names the report file, right after the kill
};

void PrintTo(const KillPoint& point, std::ostream* os) { *os << point.step; }

class KilledAtTheTimeOut : public ArchiveTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledAtTheTimeOut, NextStartFinishesTheResultAndItsFile) {
    const KillPoint& point = GetParam();
    {
        Station station(config, WorkedExample::LastTask, QString::fromLatin1(point.step));
        ASSERT_TRUE(station.Process().waitForFinished(30'000));
        ASSERT_EQ(station.Process().exitStatus(), QProcess::CrashExit)
            << station.Process().readAllStandardError().toStdString();
    }
    const QString reportFile =
        QDir(config.resultsFolder).filePath(QStringLiteral("2024-03-15_10-12-24_К-25.txt"));
    const auto hidden = [&] {
        return QDir(config.resultsFolder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    };
    {
        const auto left = ReadAll(config.databasePath);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].status, ExamStatus::Complete) << "the result is committed before anything else";
        EXPECT_EQ(left[0].report.size(), 32);
        EXPECT_EQ(QFileInfo::exists(reportFile), point.reportFileLeft);
        if (point.temporaryLeft >= 0) {
            EXPECT_EQ(!hidden().isEmpty(), point.temporaryLeft == 1) << hidden().join(u' ').toStdString();
        }
        EXPECT_EQ(left[0].reportFile == reportFile, point.fileRecorded);
    }

    archive::ResultsArchive restarted(config, Collect());
    restarted.Start();
    restarted.WaitUntilWritten();
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    const archive::ExamRecord& r = records[0];
    EXPECT_EQ(r.status, ExamStatus::Complete);
    ASSERT_TRUE(r.score.has_value());
    EXPECT_EQ(r.score->Correct, 11);
    EXPECT_EQ(r.score->Answered, 15);
    EXPECT_EQ(r.reportFile, reportFile);
    EXPECT_TRUE(r.session.isEmpty());
    QFile file(reportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archive::ReportFileStore::Encode(r.report));
    EXPECT_EQ(QDir(config.resultsFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(reportFile).fileName()})
        << "one report file and nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Crash, KilledAtTheTimeOut,
    ::testing::Values(KillPoint{"committed", false, 0, false},
                      KillPoint{"writing", false, -1, false},
                      KillPoint{"written", false, 1, false},
                      KillPoint{"named", true, 0, false},
                      KillPoint{"recorded", true, 0, true}),
    [](const ::testing::TestParamInfo<KillPoint>& p) { return std::string(p.param.step); });

// Two stations on one database: the second one's start leaves the first one's running
// examination alone; once the first is killed, the next start marks only its record.
TEST_F(ArchiveTest, SecondStationLeavesTheRunningExaminationAlone) {
    Station first(config, 9);
    ASSERT_TRUE(first.Answered()) << first.Process().readAllStandardError().toStdString();
    Station second(config, 3);
    ASSERT_TRUE(second.Answered()) << second.Process().readAllStandardError().toStdString();
    {
        const auto running = ReadAll(config.databasePath);
        ASSERT_EQ(running.size(), 2u);
        EXPECT_EQ(running[0].status, ExamStatus::InProgress) << "the first station's examination";
        EXPECT_EQ(running[1].status, ExamStatus::InProgress);
        EXPECT_NE(running[0].session, running[1].session);
    }

    first.Kill();
    archive::ResultsArchive third(config, Collect());
    third.Start();
    third.WaitUntilWritten();
    const auto after = ReadAll(config.databasePath);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].status, ExamStatus::Interrupted) << "its station is gone";
    EXPECT_EQ(after[0].tasks[9].Answer, WorkedExample::Answers[9]);
    EXPECT_EQ(after[1].status, ExamStatus::InProgress) << "its station still runs";
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    second.Kill();
}

}  // namespace
}  // namespace archivetest
