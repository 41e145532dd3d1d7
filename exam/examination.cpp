#include "examination.h"

#include <algorithm>

#include "format.h"
#include "scoring.h"

namespace exam {

namespace {

constexpr const char* AnswerHint =
    "Для выбора ответа используйте клавиши либо кнопки панели [Выбор ответа]";
constexpr const char* NextTaskHint =
    "Для перехода к следующему заданию используйте клавишу [Enter] или кнопки панели [Выбор "
    "задания]";

std::string TaskOfTwenty(std::int32_t task) {
    return std::to_string(task) + "-я задача из 20";
}
std::string AnswerText(std::int32_t answer) {
    return "Ответ: " + std::to_string(answer);
}

}  // namespace

const char* ElementName(Element e) {
    switch (e) {
        case Element::PaPassword:
            return "PaPassword";
        case Element::paInstr:
            return "paInstr";
        case Element::paTest:
            return "paTest";
        case Element::paExample:
            return "paExample";
        case Element::GroupBoxUser:
            return "GroupBoxUser";
        case Element::EditUser:
            return "EditUser";
        case Element::GroupBoxPasswrd:
            return "GroupBoxPasswrd";
        case Element::EditPassword:
            return "EditPassword";
        case Element::BtnEnter:
            return "BtnEnter";
        case Element::BtnExit:
            return "BtnExit";
        case Element::bbTest:
            return "bbTest";
        case Element::gbInstr:
            return "gbInstr";
        case Element::mInstruction:
            return "mInstruction";
        case Element::gbTask:
            return "gbTask";
        case Element::gbAnswerNum:
            return "gbAnswerNum";
        case Element::gbActions:
            return "gbActions";
        case Element::AboutBox:
            return "AboutBox";
    }
    return "";
}

Examination::Examination(ExamPorts ports) : m_ports(ports) {}

// The selector rows exist from the first complete identification on. A handler that reaches a
// button before then ends at that step with the toolkit's error, as a missing element would.
SpeedButton& Examination::AnswerButtonAt(int k) const {
    SpeedButton* button = m_answerButtons[static_cast<std::size_t>(k)];
    if (!button) throw ToolkitError("AnswerButtons[" + std::to_string(k) + "] does not exist");
    return *button;
}

SpeedButton& Examination::TaskButtonAt(int k) const {
    SpeedButton* button = m_taskButtons[static_cast<std::size_t>(k)];
    if (!button) throw ToolkitError("TaskButtons[" + std::to_string(k) + "] does not exist");
    return *button;
}

// ---------------------------------------------------------------------------------------------
// Stage machine

void Examination::FormCreate() {
    Window& w = m_ports.window;
    m_ports.workstation.PlayCue(StartCue);
    m_ports.workstation.SetKeyboardLayout(LayoutEnglish);
    m_examineeMode = false;
    w.LoadPicture(1);
    for (std::int32_t picture : AnswerSetA) w.LoadPicture(picture);
    w.SetTimerInterval(TestDurationMs);
    w.BringToFront(Element::PaPassword);
    m_ports.workstation.AddAboutCommand();
    m_ports.workstation.HideTaskbar();
    m_report.emplace();
}

void Examination::FormKeyDown(std::uint16_t key) {
    const auto stage = static_cast<std::uint32_t>(m_stage);
    if (stage < StageInstruction) {
        // Enter means nothing on the blank sign-in screen: the operator opens the sign-in
        // through the About window, which runs the Enter action itself.
        if (key == vk::Return && m_signInRevealed)
            BtnEnterClick();
        else if (key == vk::Escape)
            BtnExitClick();
    } else if (stage == StageInstruction) {
        if (key == vk::F1) bbTestClick();
    } else if (stage == StageTesting) {
        const int low = key & 0xFF;
        if (low >= vk::Digit1 && low <= vk::Digit5) {
            SpeedButton* button = m_answerButtons[low - vk::Digit1 + 1];
            if (button && button->Enabled()) {
                button->SetDown(true);
                sbAnswerSelectClick();
            }
        } else if (key == vk::Return || key == vk::Right || key == vk::Left) {
            StepTask(key);
        }
    }
}

void Examination::BtnEnterClick() {
    Window& w = m_ports.window;
    const std::string user = w.EditText(Element::EditUser);
    const std::string second = w.EditText(Element::EditPassword);

    if (m_examineeMode && !user.empty() && !second.empty()) {
        // A code or name pasted from a spreadsheet cell brings its line breaks along.
        const std::string code = IdentificationText(user);
        const std::string name = IdentificationText(second);
        // A test timer still running from an abandoned attempt would end the new one early.
        w.StopTimer();
        AbandonExamination();
        const LocalDateTime now = m_ports.wallClock.Now();
        m_reportStart = m_report->size();
        WriteReportHeader(*m_report, m_ports.regional, code, name, now);
        ResetResults();
        CreateSelectorRows();
        w.BringToFront(Element::paInstr);
        m_stage = StageInstruction;
        m_ports.workstation.MovePointer(PointerTargetX, PointerTargetY);
        TakeMark();
        m_examinationOpen = true;
        if (m_ports.journal) m_ports.journal->IdentificationAccepted(code, name, now);
        return;
    }
    if (m_examineeMode) {
        w.SetFocus(Element::EditPassword);
        return;
    }
    if (!m_ports.signIn.Accepts(user, second)) {
        w.SetEditText(Element::EditPassword, "");
        w.SetFocus(Element::EditPassword);
        return;
    }
    m_ports.workstation.SetKeyboardLayout(LayoutRussian);
    m_examineeMode = true;
    w.SetPasswordMasking(Element::EditPassword, false);
    w.SetEditText(Element::EditPassword, "");
    w.SetEditText(Element::EditUser, "");
    m_stage = StageIdentification;
    w.SetFocus(Element::EditUser);
    w.SetCaption(Element::GroupBoxUser, "Введите код обследуемого");
    w.SetCaption(Element::GroupBoxPasswrd, "Введите Фамилию И.О. обследуемого");
}

void Examination::BtnExitClick() {
    m_ports.window.CloseMainWindow();
}

void Examination::bbTestClick() {
    Window& w = m_ports.window;
    const double instructionSeconds = static_cast<double>(ElapsedSeconds());
    TakeMark();
    m_testStartMs = m_markMs;
    m_pathTask = 1;
    WriteInstructionTime(*m_report, m_ports.regional, instructionSeconds);
    TaskButtonAt(1).SetDown(true);
    w.SetEnabled(Element::EditUser, false);
    w.SetEnabled(Element::EditPassword, false);
    w.SetStatusText(2, AnswerHint);
    w.BringToFront(Element::paTest);
    m_currentTask = 1;
    m_stage = StageTesting;
    w.SetStatusText(0, TaskOfTwenty(m_currentTask));
    if (m_ports.journal) m_ports.journal->TestStarted(instructionSeconds);
    w.StartTimer();
}

void Examination::TimerTimer() {
    Window& w = m_ports.window;
    w.StopTimer();
    AccountTime();
    const LocalDateTime end = m_ports.wallClock.Now();
    WriteEndTime(*m_report, m_ports.regional, end);
    m_ports.workstation.PlayCue(FinishCue);
    w.SetVisible(Element::paExample, false);
    w.BringToFront(Element::paInstr);
    m_stage = StageFinished;
    w.ClearMemo(Element::mInstruction);
    w.SetCaption(Element::gbInstr, ClosingCaption);
    w.UnbindKeyHandler();
    w.SetMemoFont(Element::mInstruction, ClosingFont);
    for (const char* line : ClosingLines) w.AddMemoLine(Element::mInstruction, line);
    const TestScore score = ScoreAnswers(m_results);
    WriteResultBlock(*m_report, m_ports.regional, score, m_results);
    m_examinationOpen = false;
    if (m_ports.journal) {
        // The report also holds the lines of earlier attempts of this run; the journal keeps
        // this examination's own lines, from its header on.
        const auto first = m_report->begin() +
                           static_cast<std::ptrdiff_t>(std::min(m_reportStart, m_report->size()));
        m_ports.journal->TestFinished(score, m_results, ReportLines(first, m_report->end()), end);
    }
}

void Examination::FormClose() {
    m_ports.workstation.ShowTaskbar();
    AbandonExamination();
    m_examinationOpen = false;
    m_report.reset();
}

bool Examination::FormSysCommand(std::uint32_t command) {
    if (command != AboutCommandId) return false;
    m_ports.window.SetVisible(Element::AboutBox, true);
    return true;
}

void Examination::OKButtonClick() {
    Window& w = m_ports.window;
    w.SetVisible(Element::AboutBox, false);
    w.SetVisible(Element::GroupBoxUser, true);
    w.SetVisible(Element::GroupBoxPasswrd, true);
    w.SetVisible(Element::BtnExit, true);
    w.SetVisible(Element::BtnEnter, true);
    m_signInRevealed = true;
    BtnEnterClick();
    w.SetFocus(Element::EditUser);
}

// ---------------------------------------------------------------------------------------------
// Time accounting

std::int64_t Examination::ClockMs() {
    return m_ports.clock.NowMs();
}

void Examination::TakeMark() {
    m_markMs = ClockMs();
}

long double Examination::ElapsedSeconds() {
    m_nowMs = ClockMs();
    return static_cast<long double>(m_nowMs - m_markMs) / 1000.0L;
}

void Examination::AccountTime() {
    const long double s = ElapsedSeconds();
    double& seconds = m_results[m_currentTask].Seconds;
    seconds = static_cast<double>(static_cast<long double>(seconds) + s);
    TakeMark();
}

void Examination::ResetResults() {
    for (int k = 1; k <= TaskCount; ++k) m_results[k] = TaskResult{0.0, NoAnswer};
}

// ---------------------------------------------------------------------------------------------
// Task navigation

void Examination::sbAnswerSelectClick() {
    std::int32_t chosen = m_results[m_currentTask].Answer;
    for (int i = 1; i <= AnswerCount; ++i) {
        if (AnswerButtonAt(i).Down()) {
            AnswerButtonAt(i).SetFontColour(Red);
            chosen = i;
        } else {
            AnswerButtonAt(i).SetFontColour(Black);
        }
    }
    m_results[m_currentTask].Answer = chosen;
    TaskButtonAt(m_currentTask).SetFontColour(Red);
    m_ports.window.SetStatusText(1, AnswerText(m_results[m_currentTask].Answer));
    m_ports.window.SetStatusText(2, NextTaskHint);
    // Every press of an answer is a step of the path, the answer already given included: the
    // examinee who confirms an answer has taken a look at the task again.
    if (chosen != NoAnswer)
        NotifyPathStep(
            PathStep{PathStep::Kind::Answer, ClockMs() - m_testStartMs, m_currentTask, chosen});
    NotifyResultsChanged();
}

void Examination::sbTaskSelectClick() {
    Window& w = m_ports.window;
    AccountTime();
    for (int i = 1; i <= TaskCount; ++i)
        if (TaskButtonAt(i).Down()) m_currentTask = i;
    // The move happens at the mark just taken: the time before it went to the task left.
    if (m_currentTask != m_pathTask) {
        m_pathTask = m_currentTask;
        NotifyPathStep(PathStep{PathStep::Kind::Move, m_markMs - m_testStartMs, m_currentTask, 0});
    }
    for (std::int32_t picture : AnswerSetOf(m_currentTask)) w.LoadPicture(picture);
    w.LoadPicture(m_currentTask);
    w.SetCaption(Element::gbTask, "  Задание " + std::to_string(m_currentTask) + "  ");
    w.SetStatusText(0, TaskOfTwenty(m_currentTask));
    ShowCurrentTaskState();
    w.SetStatusText(2, AnswerHint);
    NotifyResultsChanged();
}

void Examination::ShowCurrentTaskState() {
    // A pressed answer button can only be released while its group allows all up.
    AnswerButtonAt(1).SetAllowAllUp(true);
    for (int i = 1; i <= AnswerCount; ++i) {
        AnswerButtonAt(i).SetFontColour(Black);
        AnswerButtonAt(i).SetDown(false);
    }
    AnswerButtonAt(1).SetAllowAllUp(false);

    const std::int32_t answer = m_results[m_currentTask].Answer;
    if (answer == NoAnswer) {
        m_ports.window.SetStatusText(1, "Ответ:");
        TaskButtonAt(m_currentTask).SetFontColour(Blue);
    } else {
        m_ports.window.SetStatusText(1, AnswerText(answer));
        TaskButtonAt(m_currentTask).SetFontColour(Red);
        AnswerButtonAt(answer).SetFontColour(Red);
        AnswerButtonAt(answer).SetDown(true);
    }
}

void Examination::sbEnterTaskClick() {
    StepTask(vk::Return);
}

void Examination::StepTask(std::uint16_t key) {
    AccountTime();
    if (key == vk::Return || key == vk::Right)
        m_currentTask = m_currentTask >= TaskCount ? 1 : m_currentTask + 1;
    else
        m_currentTask = m_currentTask <= 1 ? TaskCount : m_currentTask - 1;
    TaskButtonAt(m_currentTask).SetDown(true);
    sbTaskSelectClick();
}

void Examination::CreateSelectorRows() {
    for (int k = 1; k <= AnswerCount; ++k) {
        SelectorButtonLook look{
            std::to_string(k), Element::gbAnswerNum, 84 + 200 * (k - 1), 26, 40, 36, 24};
        SpeedButton& b = m_selectors.Create(look, 1, false);
        b.OnClick = [this] { sbAnswerSelectClick(); };
        m_answerButtons[k] = &b;
    }
    for (int k = 1; k <= TaskCount; ++k) {
        SelectorButtonLook look{
            std::to_string(k), Element::gbActions, 16 + 32 * (k - 1), 33, 28, 26, 16};
        SpeedButton& b = m_selectors.Create(look, 2, true);
        b.OnClick = [this] { sbTaskSelectClick(); };
        m_taskButtons[k] = &b;
    }
    m_taskButtons[1]->SetFontColour(Blue);
    m_taskButtons[1]->SetDown(true);
}

void Examination::NotifyPathStep(const PathStep& step) {
    if (m_stage == StageTesting && m_ports.journal) m_ports.journal->PathStepTaken(step);
}

// An examination left before its time-out, by closing the window or by a new identification.
// Left during the test, the time since the last mark goes to the task on screen, as a move
// would: the task that was being solved keeps the time spent on it.
void Examination::AbandonExamination() {
    if (!m_examinationOpen) return;
    if (m_stage == StageTesting) AccountTime();
    if (m_ports.journal) m_ports.journal->ExaminationAbandoned(m_results);
}

void Examination::NotifyResultsChanged() {
    if (m_ports.journal) m_ports.journal->ResultsChanged(m_results, m_currentTask);
}

}  // namespace exam
