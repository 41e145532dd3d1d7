#include <QProcess>

#include "archivefixture.h"
#include "examfakes.h"

namespace archivetest {
namespace {

using archive::ExamStatus;

// A station killed outright in the middle of the test (SIGKILL: no handler, no clean-up) leaves
// a record that the next start marks interrupted, with every answer given before the kill.
TEST_F(ArchiveTest, KilledDuringTheTestLeavesAnInterruptedRecordWithEveryAnswer) {
    constexpr int lastTask = 9;
    QProcess station;
    station.start(QStringLiteral(CRASH_DRIVER),
                  {config.databasePath, config.resultsFolder, config.fallbackFolder, QString::number(lastTask)});
    ASSERT_TRUE(station.waitForStarted(10'000));
    QByteArray said;
    while (!said.contains("answered\n") && station.waitForReadyRead(30'000)) said += station.readAllStandardOutput();
    ASSERT_TRUE(said.contains("answered\n")) << station.readAllStandardError().toStdString();
    station.kill();
    ASSERT_TRUE(station.waitForFinished(10'000));
    ASSERT_EQ(station.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(station.readAllStandardError().isEmpty());

    {
        const auto left = ReadAll(config.databasePath);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].status, ExamStatus::InProgress);
    }

    archive::ResultsArchive restarted(config, Collect());
    restarted.Start();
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
}

}  // namespace
}  // namespace archivetest
