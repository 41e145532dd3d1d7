#include <gtest/gtest.h>

#include "fakes.h"

namespace {

using exam::Black;
using exam::Blue;
using exam::Element;
using exam::Red;
using examtest::Station;
namespace vk = exam::vk;

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { st.ToTesting(); }

    // The pressed buttons of a row, by number.
    std::vector<int> PressedAnswers() const {
        std::vector<int> down;
        for (int k = 1; k <= 5; ++k)
            if (st.exam->AnswerButton(k)->Down()) down.push_back(k);
        return down;
    }
    std::vector<int> PressedTasks() const {
        std::vector<int> down;
        for (int k = 1; k <= 20; ++k)
            if (st.exam->TaskButton(k)->Down()) down.push_back(k);
        return down;
    }
    exam::Colour AnswerColour(int k) const { return st.exam->AnswerButton(k)->FontColour(); }
    exam::Colour TaskColour(int k) const { return st.exam->TaskButton(k)->FontColour(); }
    void GoTo(int task) {
        while (st.exam->CurrentTask() != task) st.Key(vk::Right);
    }

    Station st;
};

TEST_F(Navigation, RowsRightAfterCreation) {
    Station fresh;
    fresh.ToInstruction();
    for (int k = 1; k <= 5; ++k) {
        const exam::SpeedButton* b = fresh.exam->AnswerButton(k);
        EXPECT_FALSE(b->Down());
        EXPECT_EQ(b->FontColour(), Black);
        EXPECT_EQ(b->Look().caption, std::to_string(k));
        EXPECT_EQ(b->Look().left, 84 + 200 * (k - 1));
        EXPECT_EQ(b->Look().parent, Element::gbAnswerNum);
    }
    EXPECT_TRUE(fresh.exam->TaskButton(1)->Down());
    EXPECT_EQ(fresh.exam->TaskButton(1)->FontColour(), Blue);
    for (int k = 2; k <= 20; ++k) {
        EXPECT_FALSE(fresh.exam->TaskButton(k)->Down());
        EXPECT_EQ(fresh.exam->TaskButton(k)->FontColour(), Black);
    }
    EXPECT_EQ(fresh.exam->TaskButton(20)->Look().caption, "20");
    EXPECT_EQ(fresh.exam->TaskButton(20)->Look().left, 624);
    EXPECT_EQ(fresh.exam->TaskButton(20)->Look().parent, Element::gbActions);
}

TEST_F(Navigation, WrapsAroundBothWays) {
    st.Key(vk::Left);
    EXPECT_EQ(st.exam->CurrentTask(), 20);
    EXPECT_EQ(st.window.taskPicture, 20);
    EXPECT_EQ(st.window.captions[Element::gbTask], "  Задание 20  ");
    EXPECT_EQ(st.window.status[0], "20-я задача из 20");
    st.Key(vk::Return);
    EXPECT_EQ(st.exam->CurrentTask(), 1);
    st.exam->sbEnterTaskClick();
    EXPECT_EQ(st.exam->CurrentTask(), 2);
    EXPECT_EQ(PressedTasks(), (std::vector<int>{2}));
}

TEST_F(Navigation, AnswerSetFollowsTheTask) {
    const auto setShown = [&] {
        return std::vector<int>(st.window.answerPictures + 1, st.window.answerPictures + 6);
    };
    const std::vector<int> setA{21, 22, 23, 24, 25}, setB{26, 27, 28, 29, 30};
    GoTo(12);
    EXPECT_EQ(setShown(), setA);
    st.Key(vk::Right);
    EXPECT_EQ(setShown(), setB);
    EXPECT_EQ(st.window.taskPicture, 13);
    st.Key(vk::Left);
    EXPECT_EQ(setShown(), setA);
    GoTo(20);
    EXPECT_EQ(setShown(), setB);
    st.Key(vk::Return);
    EXPECT_EQ(setShown(), setA);
    EXPECT_EQ(st.window.taskPicture, 1);
}

TEST_F(Navigation, EachMoveLoadsTheAnswerSetThenTheTaskPicture) {
    st.TakeLog();
    st.Key(vk::Right);
    std::vector<std::string> loads;
    for (const std::string& op : st.TakeLog())
        if (op.rfind("LoadPicture", 0) == 0) loads.push_back(op);
    EXPECT_EQ(loads,
              (std::vector<std::string>{"LoadPicture 21", "LoadPicture 22", "LoadPicture 23",
                                        "LoadPicture 24", "LoadPicture 25", "LoadPicture 2"}));
}

TEST_F(Navigation, ChangingAnAnswerKeepsTheTaskAndItsTime) {
    st.clock.ms += 3'000;
    st.Key('3');
    st.clock.ms += 2'000;
    st.Click(st.exam->AnswerButton(5));
    EXPECT_EQ(st.exam->CurrentTask(), 1);
    EXPECT_EQ(st.exam->TaskResults()[1].Answer, 5);
    EXPECT_EQ(st.exam->TaskResults()[1].Seconds, 0.0) << "an answer charges no time";
    EXPECT_EQ(PressedAnswers(), (std::vector<int>{5}));
    EXPECT_EQ(AnswerColour(3), Black);
    EXPECT_EQ(AnswerColour(5), Red);
    EXPECT_EQ(TaskColour(1), Red);
    EXPECT_EQ(st.window.status[1], "Ответ: 5");
    EXPECT_EQ(st.window.status[2],
              "Для перехода к следующему заданию используйте клавишу [Enter] или кнопки панели "
              "[Выбор задания]");
    // the chosen answer again, by key and by click: it stays
    st.Key('5');
    st.Click(st.exam->AnswerButton(5));
    EXPECT_EQ(PressedAnswers(), (std::vector<int>{5}));
    EXPECT_EQ(st.exam->TaskResults()[1].Answer, 5);
}

TEST_F(Navigation, ReturningToAnAnsweredTaskShowsItsAnswer) {
    st.Key('4');
    st.Key(vk::Right);
    EXPECT_EQ(PressedAnswers(), std::vector<int>{});
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(AnswerColour(k), Black) << k;
    EXPECT_EQ(st.window.status[1], "Ответ:");
    EXPECT_EQ(TaskColour(2), Blue);
    st.Key(vk::Right);
    EXPECT_EQ(TaskColour(2), Blue) << "stays blue after moving on";
    EXPECT_EQ(TaskColour(3), Blue);
    EXPECT_EQ(TaskColour(4), Black) << "not shown yet";
    st.Click(st.exam->TaskButton(1));
    EXPECT_EQ(st.exam->CurrentTask(), 1);
    EXPECT_EQ(PressedAnswers(), (std::vector<int>{4}));
    EXPECT_EQ(AnswerColour(4), Red);
    EXPECT_EQ(TaskColour(1), Red);
    EXPECT_EQ(st.window.status[1], "Ответ: 4");
    EXPECT_EQ(PressedTasks(), (std::vector<int>{1}));
}

TEST_F(Navigation, ClickOnTheTaskOnScreenReleasesItsButton) {
    st.Key(vk::Right);
    st.clock.ms += 7'000;
    st.Click(st.exam->TaskButton(2));
    EXPECT_EQ(PressedTasks(), std::vector<int>{});
    EXPECT_EQ(st.exam->CurrentTask(), 2);
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[2].Seconds, 7.0);
    st.clock.ms += 1'000;
    st.Key(vk::Right);
    EXPECT_EQ(st.exam->CurrentTask(), 3);
    EXPECT_EQ(PressedTasks(), (std::vector<int>{3}));
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[2].Seconds, 8.0);
}

TEST_F(Navigation, TimeGoesToTheTaskThatWasOnScreen) {
    st.clock.ms += 4'000;  // from the start of the test to the first move: task 1
    st.Click(st.exam->TaskButton(9));
    st.clock.ms += 1'500;
    st.Click(st.exam->TaskButton(4));
    st.clock.ms += 2'250;
    st.Click(st.exam->TaskButton(9));
    st.clock.ms += 125;
    st.Key(vk::Left);
    st.clock.ms += 10'000;
    st.Click(st.exam->TaskButton(9));
    st.clock.ms += 3'000;  // the interval running at the time-out
    st.Timeout();
    const exam::TaskTable& r = st.exam->TaskResults();
    EXPECT_DOUBLE_EQ(r[1].Seconds, 4.0);
    EXPECT_DOUBLE_EQ(r[4].Seconds, 2.25);
    EXPECT_DOUBLE_EQ(r[8].Seconds, 10.0);
    EXPECT_DOUBLE_EQ(r[9].Seconds, 1.5 + 0.125 + 3.0) << "three visits add up";
    EXPECT_EQ(r[2].Seconds, 0.0);
}

TEST_F(Navigation, ResetClearsWhateverTheLastExaminationLeft) {
    st.Key('2');
    st.clock.ms += 1'000;
    st.Key(vk::Right);
    st.exam->ResetResults();
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(st.exam->TaskResults()[k], (exam::TaskResult{0.0, exam::NoAnswer})) << k;
    EXPECT_EQ(st.exam->CurrentTask(), 2) << "the task on screen stays";
}

}  // namespace
