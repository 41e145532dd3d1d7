// The examinee's path: what the core tells the journal at each answer and move, and what the
// archive keeps of it.

#include "archivefixture.h"
#include "examfakes.h"

namespace archivetest {
namespace {

using Kind = exam::PathStep::Kind;
using exam::PathStep;

// Keeps the steps and, for each, the results the journal saw last before it.
class PathRecorder final : public exam::ExamJournal {
public:
    void PathStepTaken(const PathStep& step) override {
        steps.push_back(step);
        resultsChangedBefore.push_back(resultsChanged);
    }
    void ResultsChanged(const exam::TaskTable&, std::int32_t) override { ++resultsChanged; }

    std::vector<PathStep> steps;
    std::vector<int> resultsChangedBefore;
    int resultsChanged = 0;
};

TEST(CorePath, EveryAnswerChangeAndMoveWithItsTimeSinceTheTestStarted) {
    PathRecorder journal;
    examtest::Station s(nullptr, &journal);
    s.ToInstruction();
    s.clock.ms += 60'000;  // on the instruction: not part of the path
    s.Key(exam::vk::F1);
    ASSERT_EQ(s.exam->Stage(), exam::StageTesting);

    s.clock.ms += 1'200;
    s.Key(exam::vk::Digit1 + 2);  // answer 3 to task 1
    s.clock.ms += 300;
    s.Key(exam::vk::Digit1 + 2);  // the same answer again: a step like any answer
    s.clock.ms += 500;
    s.Key(exam::vk::Digit1 + 4);  // changed to 5
    s.clock.ms += 1'000;
    s.Key(exam::vk::Return);      // to task 2
    s.clock.ms += 2'000;
    s.Key(exam::vk::Left);        // back to task 1
    s.clock.ms += 250;
    s.Key(exam::vk::Left);        // round to task 20
    s.clock.ms += 4'000;
    s.Click(s.exam->TaskButton(7));  // straight to task 7
    s.clock.ms += 100;
    s.Click(s.exam->AnswerButton(1));
    s.clock.ms += 10;
    s.Click(s.exam->TaskButton(7));  // the task already on screen: no move

    const std::vector<PathStep> expected{
        {Kind::Answer, 1'200, 1, 3}, {Kind::Answer, 1'500, 1, 3}, {Kind::Answer, 2'000, 1, 5},
        {Kind::Move, 3'000, 2, 0},
        {Kind::Move, 5'000, 1, 0},   {Kind::Move, 5'250, 20, 0},  {Kind::Move, 9'250, 7, 0},
        {Kind::Answer, 9'350, 7, 1}};
    EXPECT_EQ(journal.steps, expected);
    EXPECT_EQ(s.exam->CurrentTask(), 7);

    // Each step comes before the change of the results it belongs to.
    ASSERT_EQ(journal.resultsChangedBefore.size(), expected.size());
    for (std::size_t i = 1; i < journal.resultsChangedBefore.size(); ++i)
        EXPECT_GT(journal.resultsChangedBefore[i], journal.resultsChangedBefore[i - 1]) << i;

    // After the time-out nothing more is part of the path.
    s.clock.ms += 410'000;
    s.Timeout();
    ASSERT_EQ(s.exam->Stage(), exam::StageFinished);
    s.Click(s.exam->TaskButton(3));
    s.Click(s.exam->AnswerButton(2));
    EXPECT_EQ(journal.steps.size(), expected.size());
}

TEST(CorePath, ASecondTestOfTheSameRunStartsItsOwnClock) {
    PathRecorder journal;
    examtest::Station s(nullptr, &journal);
    s.ToTesting();
    s.clock.ms += 5'000;
    s.Key(exam::vk::Right);
    s.clock.ms += 420'000;
    s.Timeout();
    journal.steps.clear();

    // The About window's OK after a test ends in the focus error; the Enter action before it
    // opened the identification again.
    try {
        s.exam->OKButtonClick();
    } catch (const exam::ToolkitError&) {
    }
    s.window.Type(exam::Element::EditUser, "К-26");
    s.window.Type(exam::Element::EditPassword, "Второй В.В.");
    s.exam->BtnEnterClick();
    // The keys no longer reach the examination after a time-out: the buttons do.
    s.clock.ms += 7'000;
    s.exam->bbTestClick();
    ASSERT_EQ(s.exam->Stage(), exam::StageTesting);
    s.clock.ms += 800;
    s.Click(s.exam->TaskButton(2));
    EXPECT_EQ(journal.steps, (std::vector<PathStep>{{Kind::Move, 800, 2, 0}}));
}

// The archive keeps the path of the worked example with the record, step by step, as it
// happens: a reader sees the steps so far while the test is still running.
TEST_F(ArchiveTest, PathIsKeptAsItHappens) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample(5);
    archive.WaitUntilWritten();

    std::vector<PathStep> expected;
    std::int64_t at = 0;
    for (int k = 1; k <= 5; ++k) {
        expected.push_back({Kind::Answer, at, k, WorkedExample::Answers[k]});
        if (k < 5) {
            at += WorkedExample::TaskMs[k];
            expected.push_back({Kind::Move, at, k + 1, 0});
        }
    }
    auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, archive::ExamStatus::InProgress);
    EXPECT_TRUE(records[0].pathRecorded);
    EXPECT_EQ(records[0].path, expected);
    const qint64 revisionSoFar = records[0].revision;
    EXPECT_GE(revisionSoFar, 10) << "every stored change raises the revision";

    rig.Close();
    archive.WaitUntilWritten();
    records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, archive::ExamStatus::Interrupted);
    EXPECT_EQ(records[0].path, expected);
    EXPECT_EQ(records[0].revision, revisionSoFar + 1);
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

// An answer pressed again is kept as a step of its own, in the order pressed, while the test
// runs and with the finished record.
TEST_F(ArchiveTest, AnAnswerPressedAgainIsKeptAsAStep) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.Identify("П-1", "Повторов П.П.");
    rig.StartTest(30'000);
    rig.Answer(3, 2'000);
    rig.Answer(3, 1'500);  // the same answer again
    rig.Next(500);
    rig.Answer(1, 700);
    rig.Answer(1, 300);  // and again on the next task
    const std::vector<PathStep> expected{{Kind::Answer, 2'000, 1, 3},
                                         {Kind::Answer, 3'500, 1, 3},
                                         {Kind::Move, 4'000, 2, 0},
                                         {Kind::Answer, 4'700, 2, 1},
                                         {Kind::Answer, 5'000, 2, 1}};
    archive.WaitUntilWritten();
    auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, expected);

    rig.TimeOut(415'000, {2024, 3, 15, 10, 22, 27, 0});
    archive.WaitUntilWritten();
    records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, archive::ExamStatus::Complete);
    EXPECT_EQ(records[0].path, expected);
    EXPECT_EQ(records[0].tasks[1].Answer, 3);
    EXPECT_EQ(records[0].tasks[2].Answer, 1);
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

}  // namespace
}  // namespace archivetest
