/*
 * Drives an examination through a Station, which joins the real exam object to a fake window,
 * workstation and clocks, and checks the calls it makes and the state it reaches. The stages run
 * from sign-in through identification, instruction and testing to the finish, and the tests move
 * between them with keys, button handlers, a hand-set clock and a timer event. The fakes write to
 * one shared log, so the order of calls across window and workstation can be compared. A test
 * takes the log just before the step it examines, which leaves only that step's calls for the next
 * look. The later tests attach a journal and compare what it hears.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fakes.h"

namespace {

using exam::Element;
using examtest::Station;
namespace vk = exam::vk;

// ---------------------------------------------------------------------------------------------
// Order of the effects of the handlers

TEST(Handlers, FormCreateOrder) {
    // HideTaskbar comes last, so a step that fails earlier leaves the taskbar in view. The timer
    // gets its interval of 420000 ms here but is not started until the test begins.
    Station st;
    st.exam->FormCreate();
    EXPECT_EQ(st.TakeLog(), (std::vector<std::string>{
                                "PlayCue ID_start", "SetKeyboardLayout 00000409", "LoadPicture 1",
                                "LoadPicture 21", "LoadPicture 22", "LoadPicture 23",
                                "LoadPicture 24", "LoadPicture 25", "SetTimerInterval 420000",
                                "BringToFront PaPassword", "AddAboutCommand", "HideTaskbar"}));
    EXPECT_EQ(st.exam->Stage(), exam::StageSignIn);
    EXPECT_FALSE(st.exam->ExamineeMode());
    // The report is optional: present but empty after FormCreate, and absent once FormClose has
    // dropped it.
    ASSERT_TRUE(st.exam->Report().has_value());
    EXPECT_TRUE(st.exam->Report()->empty());
    EXPECT_FALSE(st.window.timerRunning);
}

TEST(Handlers, FormCreateErrorKeepsTheEarlierSteps) {
    // a picture that cannot be loaded ends FormCreate at that step
    struct BrokenPictures : examtest::FakeWindow {
        using FakeWindow::FakeWindow;
        // Throws before anything is logged for picture 23, which leaves picture 22 as the last
        // entry of the log.
        void LoadPicture(int n) override {
            if (n == 23) throw exam::ToolkitError("Resource 23 not found");
            FakeWindow::LoadPicture(n);
        }
    };
    std::vector<std::string> log;
    BrokenPictures window(log);
    examtest::FakeWorkstation ws(log);
    examtest::FakeClock clock;
    examtest::FakeWallClock wall;
    examtest::RussianRegional ru;
    exam::BuiltInSignIn signIn;
    exam::Examination ex({window, ws, clock, wall, ru, signIn, nullptr});
    EXPECT_THROW(ex.FormCreate(), exam::ToolkitError);
    EXPECT_EQ(log.back(), "LoadPicture 22");
    // The pictures loaded before the error stay in place: number 22 sits in slot 2.
    EXPECT_EQ(window.answerPictures[2], 22);
}

// Enter with both fields filled accepts the examinee. That writes the 4 header lines and creates
// 25 buttons, 5 for answers and 20 for tasks.
TEST(Handlers, IdentificationOrder) {
    Station st;
    st.ToIdentification("К-25", "Тестовый Т.Т.");
    st.TakeLog();
    st.Key(vk::Return);
    EXPECT_EQ(st.TakeLog(), (std::vector<std::string>{"StopTimer", "BringToFront paInstr",
                                                      "MovePointer 1000,120"}));
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    // The mark is the moment from which the reading of the instruction is timed. Starting the test
    // uses it and then sets it anew for task 1.
    EXPECT_EQ(st.exam->MarkMs(), st.clock.ms);
    EXPECT_EQ(st.exam->Report()->size(), 4u);
    EXPECT_EQ(st.exam->Selectors().Buttons().size(), 25u);
    EXPECT_EQ(st.window.edits[Element::EditUser], "К-25") << "fields keep their texts";
}

TEST(Handlers, StartOfTheTestOrder) {
    Station st;
    st.ToInstruction();
    // 61,499 ms is reported as 61 seconds below.
    st.clock.ms += 61'499;
    st.TakeLog();
    st.Key(vk::F1);
    EXPECT_EQ(st.TakeLog(),
              (std::vector<std::string>{
                  "Disable EditUser", "Disable EditPassword",
                  "SetStatusText 2 \"Для выбора ответа используйте клавиши либо кнопки панели "
                  "[Выбор ответа]\"",
                  "BringToFront paTest", "SetStatusText 0 \"1-я задача из 20\"", "StartTimer"}));
    EXPECT_EQ(st.exam->Stage(), exam::StageTesting);
    EXPECT_EQ(st.exam->CurrentTask(), 1);
    // Task 1 is shown by pressing its selector button down, so the rows made at identification
    // must exist by now.
    EXPECT_TRUE(st.exam->TaskButton(1)->Down());
    EXPECT_EQ(st.exam->Report()->back(), "T-инструкции      61 сек");
    EXPECT_EQ(st.exam->MarkMs(), st.clock.ms) << "task 1 is timed from the start of the test";
}

// The start of the test reached before the selector rows exist (its button pressed on the
// sign-in screen) ends at the missing button with the toolkit's error, not in a crash.
TEST(Handlers, StartOfTheTestBeforeTheRowsExistIsAnError) {
    // Calls the button's handler directly after FormCreate, when no selector rows exist. The error
    // has to come before the first change to window or stage, which the empty log and the
    // unchanged stage show.
    Station st;
    st.exam->FormCreate();
    st.TakeLog();
    try {
        st.exam->bbTestClick();
        FAIL() << "no error";
    } catch (const exam::ToolkitError& e) {
        EXPECT_STREQ(e.what(), "TaskButtons[1] does not exist");
    }
    EXPECT_EQ(st.exam->Stage(), exam::StageSignIn);
    EXPECT_EQ(st.TakeLog(), std::vector<std::string>{}) << "nothing of the window changed";
}

TEST(Handlers, TimeoutOrder) {
    Station st;
    st.ToTesting();
    // Moving the fake clock only changes the time that is read. The timer event is a separate
    // step, so both are needed to play the time limit.
    st.clock.ms += 420'000;
    st.TakeLog();
    st.Timeout();
    EXPECT_EQ(
        st.TakeLog(),
        (std::vector<std::string>{
            "StopTimer", "PlayCue ID_Finish", "Hide paExample", "BringToFront paInstr",
            "ClearMemo mInstruction", "SetCaption gbInstr \"Инструкция.\"", "UnbindKeyHandler",
            "SetMemoFont mInstruction", "AddMemoLine mInstruction \"\"",
            "AddMemoLine mInstruction \"Тест закончен. Спасибо за работу.\"",
            "AddMemoLine mInstruction \"\"",
            "AddMemoLine mInstruction \"Спокойно сидите в кресле, пока не получите новых "
            "инструкций от психолога.\"",
            "AddMemoLine mInstruction \"\"",
            "AddMemoLine mInstruction \"Внимание! Просьба не разговаривать и не вертеться.\""}));
    EXPECT_EQ(st.exam->Stage(), exam::StageFinished);
    EXPECT_EQ(st.window.memoFont.pointSize, 24);
    EXPECT_TRUE(st.window.memoFont.bold);
    EXPECT_EQ(st.window.memoFont.colour, exam::Blue);
    EXPECT_TRUE(st.window.memoFont.centred);
    // 4 header lines, 1 line for the instruction time and 27 lines of results make 32.
    EXPECT_EQ(st.exam->Report()->size(), 32u);
    // The examinee never left task 1, so the whole 420 seconds belong to it.
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[1].Seconds, 420.0);
}

// Escape does nothing during the test, so the close is made through FormClose. It gives the
// taskbar back and drops the report, after which Report() has no value.
TEST(Handlers, CloseShowsTheTaskbarAndDiscardsTheReport) {
    Station st;
    st.ToTesting();
    st.TakeLog();
    st.Key(vk::Escape);  // nothing in the test
    EXPECT_TRUE(st.TakeLog().empty());
    st.exam->FormClose();
    EXPECT_EQ(st.TakeLog(), (std::vector<std::string>{"ShowTaskbar"}));
    EXPECT_FALSE(st.exam->Report().has_value());
}

// ---------------------------------------------------------------------------------------------
// Keys in each stage

enum class Effect { Nothing, EnterAction, Closes, StartsTest, Answers, NextTask, PreviousTask };

// One row of the key table: the stage to bring the station into, the key to press there and the
// single effect expected of it.
struct KeyCase {
    const char* name;
    int stage;
    std::uint16_t key;
    Effect effect;
};

// Brings a station into a stage; in stage 0 the sign-in is not revealed yet, in stage 1 the code
// is typed but the name is missing, so the Enter action only focuses the name field.
void EnterStage(Station& st, int stage) {
    st.exam->FormCreate();
    if (stage == 0) return;
    // The default sign-in accepts empty fields, so this one click leads to identification.
    st.exam->OKButtonClick();
    if (stage == 1) {
        st.window.Type(Element::EditUser, "К-1");
        return;
    }
    st.window.Type(Element::EditUser, "К-1");
    st.window.Type(Element::EditPassword, "Имя");
    st.Key(vk::Return);
    // Stage 4 passes through here as well, since the test must be running before its time can
    // expire.
    if (stage >= 3) st.Key(vk::F1);
    if (stage == 4) {
        st.clock.ms += 420'000;
        st.Timeout();
    }
}

// Derives the effect from state before and after the key. The order of the checks matters: closing
// also leaves entries in the log, so it must be recognised before the general check at the end
// would call it an Enter action.
Effect Observe(Station& st, int stageBefore, int taskBefore, std::size_t reportBefore) {
    if (st.window.closed) return Effect::Closes;
    if (st.exam->Stage() == exam::StageTesting && stageBefore == exam::StageInstruction)
        return Effect::StartsTest;
    if (stageBefore == exam::StageTesting) {
        const int task = st.exam->CurrentTask();
        // The next task wraps at 20: from 5 it is 5 % 20 + 1 = 6, from 20 it is 20 % 20 + 1 = 1.
        if (task == taskBefore % 20 + 1) return Effect::NextTask;
        // Adding 18 instead of subtracting 2 keeps the remainder from going negative: from 1 it is
        // 19 % 20 + 1 = 20, from 5 it is 23 % 20 + 1 = 4.
        if (task == (taskBefore + 18) % 20 + 1) return Effect::PreviousTask;
        // Reached only if the task did not change, so an answer found here belongs to the task
        // that was on screen for the key press. It relies on EnterStage leaving that task
        // unanswered.
        if (st.exam->TaskResults()[task].Answer != exam::NoAnswer) return Effect::Answers;
    }
    // A changed stage, a longer report or a single log entry is enough. Even an Enter that only
    // moves the focus counts as an action.
    if (st.exam->Stage() != stageBefore || st.exam->Report()->size() != reportBefore ||
        !st.log.empty())
        return Effect::EnterAction;
    return Effect::Nothing;
}

class KeysByStage : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysByStage, KeyHasItsEffect) {
    const KeyCase& c = GetParam();
    Station st;
    EnterStage(st, c.stage);
    // Stops the row if the way into the stage failed, since the key would otherwise be judged in
    // the wrong stage.
    ASSERT_EQ(st.exam->Stage(), c.stage);
    const int task = st.exam->CurrentTask();
    const std::size_t report = st.exam->Report()->size();
    // Observe treats a log that is not empty as an effect, so the entries from EnterStage must be
    // gone before the key.
    st.TakeLog();
    // An error from the toolkit does not decide the row. The effect is judged by the state left
    // behind.
    try {
        st.Key(c.key);
    } catch (const exam::ToolkitError&) {
    }
    EXPECT_EQ(Observe(st, c.stage, task, report), c.effect);
}

// Only the low byte of a key code selects the answer: 0x100 | '2' is 0x132, whose low byte is
// 0x32, the code of '2'.
constexpr std::uint16_t Shift = 0x100;  // a code whose low byte is that of another key
constexpr std::uint16_t Numpad1 = 97, Numpad5 = 101, Digit6 = 54, Digit9 = 57, Digit0 = 48;
constexpr std::uint16_t Up = 38, Down = 40;

// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Table, KeysByStage,
    ::testing::Values(KeyCase{"SignInEnter", 0, vk::Return,
                              Effect::Nothing},  // fields not revealed yet
                      KeyCase{"SignInEsc", 0, vk::Escape, Effect::Closes},
                      KeyCase{"SignInF1", 0, vk::F1, Effect::Nothing},
                      KeyCase{"SignInDigit", 0, '1', Effect::Nothing},
                      KeyCase{"IdentificationEnter", 1, vk::Return, Effect::EnterAction},
                      KeyCase{"IdentificationEsc", 1, vk::Escape, Effect::Closes},
                      KeyCase{"IdentificationF1", 1, vk::F1, Effect::Nothing},
                      KeyCase{"InstructionF1", 2, vk::F1, Effect::StartsTest},
                      KeyCase{"InstructionEnter", 2, vk::Return, Effect::Nothing},
                      KeyCase{"InstructionEsc", 2, vk::Escape, Effect::Nothing},
                      KeyCase{"InstructionDigit", 2, '3', Effect::Nothing},
                      KeyCase{"TestingDigit1", 3, '1', Effect::Answers},
                      KeyCase{"TestingDigit5", 3, '5', Effect::Answers},
                      KeyCase{"TestingHighByteIgnored", 3, Shift | '2', Effect::Answers},
                      KeyCase{"TestingKeypad1", 3, Numpad1, Effect::Nothing},
                      KeyCase{"TestingKeypad5", 3, Numpad5, Effect::Nothing},
                      KeyCase{"TestingDigit6", 3, Digit6, Effect::Nothing},
                      KeyCase{"TestingDigit9", 3, Digit9, Effect::Nothing},
                      KeyCase{"TestingDigit0", 3, Digit0, Effect::Nothing},
                      KeyCase{"TestingEnter", 3, vk::Return, Effect::NextTask},
                      KeyCase{"TestingRight", 3, vk::Right, Effect::NextTask},
                      KeyCase{"TestingLeft", 3, vk::Left, Effect::PreviousTask},
                      KeyCase{"TestingUp", 3, Up, Effect::Nothing},
                      KeyCase{"TestingDown", 3, Down, Effect::Nothing},
                      KeyCase{"TestingEsc", 3, vk::Escape, Effect::Nothing},
                      KeyCase{"TestingF1", 3, vk::F1, Effect::Nothing},
                      KeyCase{"FinishedEnter", 4, vk::Return, Effect::Nothing},
                      KeyCase{"FinishedEsc", 4, vk::Escape, Effect::Nothing},
                      KeyCase{"FinishedDigit", 4, '1', Effect::Nothing},
                      KeyCase{"FinishedF1", 4, vk::F1, Effect::Nothing}),
    [](const auto& row) { return std::string(row.param.name); });

// Closing from the keyboard passes through the window, and the taskbar comes back as part of it,
// without a separate call to FormClose here.
TEST(Keys, EscBeforeTheSignInIsRevealedClosesTheStation) {
    Station st;
    st.exam->FormCreate();
    st.TakeLog();
    st.Key(vk::Escape);
    EXPECT_EQ(st.TakeLog(), (std::vector<std::string>{"CloseMainWindow", "ShowTaskbar"}));
}

// ---------------------------------------------------------------------------------------------
// The Enter action's four branches

TEST(EnterAction, AcceptedSignInSwitchesToIdentification) {
    // The same two fields serve both stages. On acceptance the password field turns into the name
    // field: its masking goes off, both fields are emptied, the layout changes to 00000419 and the
    // captions are replaced.
    Station st;
    st.exam->FormCreate();
    st.TakeLog();
    st.exam->OKButtonClick();
    EXPECT_EQ(
        st.TakeLog(),
        (std::vector<std::string>{
            "Hide AboutBox", "Show GroupBoxUser", "Show GroupBoxPasswrd", "Show BtnExit",
            "Show BtnEnter", "SetKeyboardLayout 00000419", "SetPasswordMasking EditPassword off",
            "SetEditText EditPassword \"\"", "SetEditText EditUser \"\"", "SetFocus EditUser",
            "SetCaption GroupBoxUser \"Введите код обследуемого\"",
            "SetCaption GroupBoxPasswrd \"Введите Фамилию И.О. обследуемого\"",
            "SetFocus EditUser"}));
    EXPECT_EQ(st.exam->Stage(), exam::StageIdentification);
    EXPECT_TRUE(st.exam->ExamineeMode());
    EXPECT_FALSE(st.window.masked);
}

TEST(EnterAction, RefusedSignInEmptiesThePasswordOnly) {
    // Expects a fixed pair, unlike the default sign-in, which lets empty fields through.
    exam::BuiltInSignIn configured("Оператор", "Secret");
    Station st(&configured);
    st.exam->FormCreate();
    st.exam->OKButtonClick();  // empty fields are refused; the focus ends in the user field
    EXPECT_EQ(st.window.focus, Element::EditUser);
    EXPECT_EQ(st.exam->Stage(), exam::StageSignIn);

    // The pairs differ from the accepted one by case, by a trailing blank or by missing text.
    // Their refusal shows that the comparison is exact and trims nothing.
    const std::pair<const char*, const char*> refused[] = {{"оператор", "Secret"},
                                                           {"Оператор", "secret"},
                                                           {"Оператор ", "Secret"},
                                                           {"Оператор", "Secret "},
                                                           {"", ""},
                                                           {"Оператор", ""}};
    for (const auto& [user, password] : refused) {
        st.window.Type(Element::EditUser, user);
        st.window.Type(Element::EditPassword, password);
        st.TakeLog();
        st.Key(vk::Return);
        EXPECT_EQ(st.TakeLog(), (std::vector<std::string>{"SetEditText EditPassword \"\"",
                                                          "SetFocus EditPassword"}))
            << user << "/" << password;
        // The user name stays after a refusal, so only the password has to be typed again.
        EXPECT_EQ(st.window.edits[Element::EditUser], user);
        EXPECT_EQ(st.exam->Stage(), exam::StageSignIn);
        EXPECT_FALSE(st.exam->ExamineeMode());
    }
    // The right pair is accepted after all the refusals above, so failed attempts do not add up to
    // a block.
    st.window.Type(Element::EditUser, "Оператор");
    st.window.Type(Element::EditPassword, "Secret");
    st.Key(vk::Return);
    EXPECT_EQ(st.exam->Stage(), exam::StageIdentification);
}

TEST(EnterAction, IncompleteIdentificationFocusesTheNameField) {
    // The focus goes to the name field in all three cases, also where the code is what is missing,
    // as in the last pair.
    const std::pair<const char*, const char*> cases[] = {{"", ""}, {"К-1", ""}, {"", "Имя"}};
    for (const auto& [code, name] : cases) {
        // A new station for each pair, so that no text or focus carries over from the one before.
        Station st;
        st.exam->FormCreate();
        st.exam->OKButtonClick();
        st.window.Type(Element::EditUser, code);
        st.window.Type(Element::EditPassword, name);
        st.TakeLog();
        st.Key(vk::Return);
        EXPECT_EQ(st.TakeLog(), (std::vector<std::string>{"SetFocus EditPassword"}));
        EXPECT_EQ(st.exam->Stage(), exam::StageIdentification);
    }
}

// Only an empty string counts as missing. The code of one blank reaches the third header line
// untrimmed.
TEST(EnterAction, BlanksCountAsEntered) {
    Station st;
    st.ToInstruction(" ", "  ");
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    EXPECT_EQ(st.exam->Report()->at(2), " ");
}

// ---------------------------------------------------------------------------------------------
// The About window

TEST(AboutWindow, OnlyCommand1025OpensIt) {
    Station st;
    st.exam->FormCreate();
    // The last value has 1025 in its low 16 bits and is still refused, so the whole number is
    // compared, unlike a key code, of which the low byte counts.
    for (std::uint32_t cmd : {1024u, 1026u, 0xF060u, 1025u | 0x10000u}) {
        EXPECT_FALSE(st.exam->FormSysCommand(cmd)) << cmd;
        EXPECT_FALSE(st.window.visible[Element::AboutBox]) << cmd;
    }
    EXPECT_TRUE(st.exam->FormSysCommand(1025));
    EXPECT_TRUE(st.window.visible[Element::AboutBox]);
    EXPECT_EQ(st.exam->Stage(), exam::StageSignIn);
}

// The About window's OK button performs the same action as Enter in the current stage, then sets
// the focus to the user field. With both fields filled it therefore moves the examination on.
TEST(AboutWindow, OkInIdentificationWithCompleteFieldsBeginsTheInstruction) {
    Station st;
    st.ToIdentification("К-1", "Имя");
    st.exam->OKButtonClick();
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    EXPECT_EQ(st.window.focus, Element::EditUser) << "behind the instruction screen";
}

TEST(AboutWindow, OkInInstructionRestartsTheInstruction) {
    Station st;
    st.ToInstruction();
    st.clock.ms += 30'000;
    st.exam->OKButtonClick();
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    // The restart appends to the report instead of clearing it: 4 + 4 lines.
    EXPECT_EQ(st.exam->Report()->size(), 8u) << "a second header";
    EXPECT_EQ(st.exam->Report()->at(4), st.exam->Report()->at(0));
    EXPECT_EQ(st.exam->Selectors().Buttons().size(), 50u);
    EXPECT_EQ(st.exam->MarkMs(), st.clock.ms) << "the instruction time counts from the new mark";
    // The first 25 buttons stay in the list and the new set begins at index 25. Its 5 answer
    // buttons come first, so the new task 1 is at 25 + 5 = 30.
    EXPECT_EQ(st.exam->TaskButton(1), st.exam->Selectors().Buttons()[30].get());
}

// The start of the test disabled the user field, so focusing it at the end of the OK handler
// raises the error. The restart itself is complete by then, which is why the stage is already the
// instruction.
TEST(AboutWindow, OkDuringTheTestRestartsAndEndsInTheFocusError) {
    Station st;
    st.ToTesting();
    st.clock.ms += 100'000;
    // Gives task 1 an answer and moves on to task 2, so that the check of the emptied results
    // below has something to detect.
    st.Key('4');
    st.Key(vk::Return);
    st.clock.ms += 5'000;
    EXPECT_THROW(
        {
            try {
                st.exam->OKButtonClick();
            } catch (const exam::ToolkitError& e) {
                EXPECT_STREQ(e.what(), exam::CannotFocusError);
                // Thrown again so that EXPECT_THROW still sees the error once its text has been
                // compared.
                throw;
            }
        },
        exam::ToolkitError);
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    // Both the answer and the time of the first attempt are gone, so nothing of it can enter the
    // new attempt's results.
    EXPECT_EQ(st.exam->TaskResults()[1], (exam::TaskResult{0.0, exam::NoAnswer}));
    EXPECT_FALSE(st.window.timerRunning) << "the abandoned attempt's timer is stopped";

    // the new test gets its whole time from its own F1
    st.clock.ms += 50'000;
    st.Key(vk::F1);
    EXPECT_TRUE(st.window.timerRunning);
    // One start for the abandoned attempt and one for the new one.
    EXPECT_EQ(st.window.timerStarts, 2);
    EXPECT_EQ(st.exam->CurrentTask(), 1);
    // Header, instruction time, second header, second instruction time. The abandoned attempt adds
    // no result lines.
    EXPECT_EQ(st.exam->Report()->size(), 4u + 1u + 4u + 1u);
}

TEST(AboutWindow, OkInTheInstructionStopsAnEarlierTimerSoNoResultIsWritten) {
    Station st;
    st.ToTesting();
    st.clock.ms += 10'000;
    EXPECT_THROW(st.exam->OKButtonClick(), exam::ToolkitError);
    // the examinee now reads the instruction; the first test's time limit passes
    st.clock.ms += 420'000;
    // The restart stopped the timer, so this timeout must not finish the test while the
    // instruction is being read.
    st.Timeout();
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    // Two headers and one instruction time. Results written by mistake would make the report
    // longer.
    EXPECT_EQ(st.exam->Report()->size(), 4u + 1u + 4u);
}

TEST(AboutWindow, OkAfterTheEndAppendsAHeaderButNoTestCanStart) {
    Station st;
    st.ToTesting();
    st.clock.ms += 420'000;
    st.Timeout();
    EXPECT_THROW(st.exam->OKButtonClick(), exam::ToolkitError);
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
    // The 32 lines of the finished examination plus 4 of the new header.
    EXPECT_EQ(st.exam->Report()->size(), 36u);
    EXPECT_FALSE(st.window.visible[Element::paExample]);
    st.TakeLog();
    st.Key(vk::F1);  // the key preview stays unbound
    EXPECT_TRUE(st.TakeLog().empty());
    EXPECT_EQ(st.exam->Stage(), exam::StageInstruction);
}

// ---------------------------------------------------------------------------------------------
// Time accounting across midnight and clock corrections

TEST(Time, IntervalsIgnoreTheWallClock) {
    // Two clocks are in play. Intervals come from the millisecond clock, while the wall clock
    // supplies the time of day printed in the report.
    Station st;
    st.wall.now = {2024, 3, 15, 23, 59, 0, 0};
    st.ToInstruction();
    st.clock.ms += 45'250;
    st.wall.now = {2024, 3, 15, 23, 59, 45, 250};
    st.Key(vk::F1);
    st.clock.ms += 20'000;
    // Subtracting times of day would give a negative length for task 1 here. The millisecond clock
    // gives 20 seconds.
    st.wall.now = {2024, 3, 16, 0, 0, 5, 250};  // the wall clock passes midnight during task 1
    st.Key(vk::Return);
    st.clock.ms += 400'000;
    st.wall.now = {2024, 3, 16, 0, 6, 45, 0};
    st.Timeout();
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[1].Seconds, 20.0);
    // Task 2 gets the rest of the time limit: 420 - 20 = 400 seconds.
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[2].Seconds, 400.0);
    const auto& lines = *st.exam->Report();
    EXPECT_EQ(lines[4], "T-инструкции      45 сек");
    // The line shows the wall clock as it stood at the timeout, with no leading zero on the hour.
    EXPECT_EQ(lines[5], "Окончание теста: 0:06:45");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The results journal hears every step of an examination

namespace {

// Turns each journal call into one short string, so a test can compare the whole sequence at once.
// Path steps are not recorded here and have a test of their own.
struct RecordingJournal : exam::ExamJournal {
    void IdentificationAccepted(const std::string& code, const std::string& name,
                                const exam::LocalDateTime&) override {
        events.push_back("open " + code + " " + name);
    }
    void TestStarted(double seconds) override {
        // The cast drops the fraction of a second, so 12.9 would be recorded as 12.
        events.push_back("start " + std::to_string(static_cast<int>(seconds)));
    }
    // The table is passed whole and task says which entry to look at. The string keeps that
    // entry's answer, -1 where none was given.
    void ResultsChanged(const exam::TaskTable& r, std::int32_t task) override {
        events.push_back("changed task " + std::to_string(task) + " answer " +
                         std::to_string(r[task].Answer));
    }
    void TestFinished(const exam::TestScore& score, const exam::TaskTable&,
                      const std::vector<std::string>& lines, const exam::LocalDateTime&) override {
        // The count of report lines shows that the report is already complete when the journal
        // hears of the finish.
        events.push_back("finished " + std::to_string(score.Answered) + " " +
                         std::to_string(lines.size()));
    }
    void ExaminationAbandoned(const exam::TaskTable& r) override {
        // The answer of task 1 tells whether the table was handed over before or after it was
        // emptied.
        events.push_back("abandoned answer1 " + std::to_string(r[1].Answer));
    }
    std::vector<std::string> events;
};

}  // namespace

TEST(Journal, HearsAnExaminationFromIdentificationToTheEnd) {
    RecordingJournal journal;
    Station st(nullptr, &journal);
    st.ToInstruction("К-7", "Иванов И.И.");
    st.clock.ms += 12'000;
    st.Key(vk::F1);
    st.Key('2');
    st.Key(vk::Return);
    st.clock.ms += 420'000;
    st.Timeout();
    st.exam->FormClose();  // after the end: nothing is abandoned
    EXPECT_EQ(journal.events, (std::vector<std::string>{
                                  "open К-7 Иванов И.И.", "start 12", "changed task 1 answer 2",
                                  "changed task 2 answer -1", "finished 1 32"}));
}

// A restart has to report the old examination before it clears the results and opens the new one,
// which is why the first abandonment still carries answer 3. The second examination was opened but
// not started, so its abandonment shows -1.
TEST(Journal, HearsOfAbandonedExaminations) {
    RecordingJournal journal;
    Station st(nullptr, &journal);
    st.ToTesting();
    st.Key('3');
    EXPECT_THROW(st.exam->OKButtonClick(), exam::ToolkitError);  // a restart during the test
    st.exam->FormClose();                                        // and a close before the end
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"open К-25 Тестовый Т.Т.", "start 0",
                                        "changed task 1 answer 3", "abandoned answer1 3",
                                        "open К-25 Тестовый Т.Т.", "abandoned answer1 -1"}));
}

// Every press of an answer is a step of the examinee's path, by key or by click, the answer
// already given pressed again as well; a click on the task already on screen moves nowhere.
TEST(Journal, EveryAnswerPressIsAPathStepTheSameAnswerAgainToo) {
    struct PathJournal : exam::ExamJournal {
        // Copies the step, so the list stays valid after the call has returned.
        void PathStepTaken(const exam::PathStep& step) override { steps.push_back(step); }
        std::vector<exam::PathStep> steps;
    } journal;
    Station st(nullptr, &journal);
    st.ToTesting();
    using Kind = exam::PathStep::Kind;
    // Pairs an input with the one step it must produce. The press is stored as a function, so keys
    // and clicks can share one table.
    struct Press {
        const char* what;
        std::function<void()> press;
        exam::PathStep step;
    };
    // A step holds its kind, the milliseconds since the start of the test, the task and the
    // answer. Each press comes one second after the previous one, so the third is at 3'000. A move
    // names the task it arrives at and carries 0 as its answer.
    const std::vector<Press> presses{
        {"answer 2 by key", [&] { st.Key('2'); }, {Kind::Answer, 1'000, 1, 2}},
        {"2 again by key", [&] { st.Key('2'); }, {Kind::Answer, 2'000, 1, 2}},
        {"2 again by click", [&] { st.Click(st.exam->AnswerButton(2)); }, {Kind::Answer, 3'000, 1, 2}},
        {"changed to 4", [&] { st.Click(st.exam->AnswerButton(4)); }, {Kind::Answer, 4'000, 1, 4}},
        {"on to task 2", [&] { st.Key(vk::Right); }, {Kind::Move, 5'000, 2, 0}},
        {"back to task 1", [&] { st.Key(vk::Left); }, {Kind::Move, 6'000, 1, 0}},
        {"4 again after coming back", [&] { st.Key('4'); }, {Kind::Answer, 7'000, 1, 4}},
    };
    for (const Press& p : presses) {
        st.clock.ms += 1'000;
        // Comparing the count before and after catches a press that yields no step as well as one
        // that yields two.
        const std::size_t before = journal.steps.size();
        p.press();
        ASSERT_EQ(journal.steps.size(), before + 1) << p.what;
        EXPECT_EQ(journal.steps.back(), p.step) << p.what;
    }
    st.clock.ms += 1'000;
    // The eighth second: the task stays, so the number of steps must still equal the number of
    // presses in the table.
    st.Click(st.exam->TaskButton(1));  // the task on screen: no move
    EXPECT_EQ(journal.steps.size(), presses.size());
    // Pressing an answer again changes neither the answer nor any time.
    EXPECT_EQ(st.exam->TaskResults()[1].Answer, 4);
    // Task 1 was on screen from 0 to 5 seconds and again from 6 to 8, the last second ending with
    // the click on its own button.
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[1].Seconds, 5.0 + 2.0);
    // Task 2 was on screen only between the two moves, from 5 to 6 seconds.
    EXPECT_DOUBLE_EQ(st.exam->TaskResults()[2].Seconds, 1.0);
}
