#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ports.h"
#include "report.h"
#include "selector.h"
#include "types.h"

namespace exam {

struct ExamPorts {
    Window& window;
    Workstation& workstation;
    IntervalClock& clock;
    WallClock& wallClock;
    const RegionalSettings& regional;
    SignInPolicy& signIn;
    ExamJournal* journal = nullptr;  // optional
};

// The examination as the main window runs it: its stage machine, the handlers of the window's
// events, the navigation between the tasks with the time spent on each, the scoring and the
// report. Every handler runs on the user-interface thread, one at a time, and acts on the world
// only through the ports. A ToolkitError thrown by a port ends the handler at that step.
class Examination {
public:
    // The closing screen's text, its font and its box's caption, shown at the time-out.
    static constexpr MemoFont ClosingFont{24, true, Blue, true};
    static constexpr const char* ClosingCaption = "Инструкция.";
    static constexpr std::array<const char*, 6> ClosingLines{
        "", "Тест закончен. Спасибо за работу.", "",
        "Спокойно сидите в кресле, пока не получите новых инструкций от психолога.", "",
        "Внимание! Просьба не разговаривать и не вертеться."};

    explicit Examination(ExamPorts ports);
    Examination(const Examination&) = delete;
    Examination& operator=(const Examination&) = delete;

    // Handlers of the main window.
    void FormCreate();
    void FormKeyDown(std::uint16_t key);
    void BtnEnterClick();
    void BtnExitClick();
    void bbTestClick();
    void TimerTimer();
    void FormClose();
    // Returns true when the command opened the About window; every command, this one included,
    // still gets the window's default handling.
    bool FormSysCommand(std::uint32_t command);
    // The About window's OK.
    void OKButtonClick();

    // Task navigation.
    void sbAnswerSelectClick();
    void sbTaskSelectClick();
    void sbEnterTaskClick();
    void StepTask(std::uint16_t key);
    void CreateSelectorRows();

    // Time accounting.
    std::int64_t ClockMs();
    void TakeMark();
    long double ElapsedSeconds();
    void AccountTime();
    void ResetResults();

    // State, for the window and for tests.
    std::int32_t Stage() const { return m_stage; }
    bool ExamineeMode() const { return m_examineeMode; }
    const TaskTable& TaskResults() const { return m_results; }
    std::int32_t CurrentTask() const { return m_currentTask; }
    std::int64_t MarkMs() const { return m_markMs; }
    std::int64_t NowMs() const { return m_nowMs; }
    // Empty before FormCreate and after FormClose.
    const std::optional<ReportLines>& Report() const { return m_report; }
    SelectorBoard& Selectors() { return m_selectors; }
    SpeedButton* AnswerButton(int k) const { return m_answerButtons[k]; }
    SpeedButton* TaskButton(int k) const { return m_taskButtons[k]; }

private:
    SpeedButton& AnswerButtonAt(int k) const;
    SpeedButton& TaskButtonAt(int k) const;
    void ShowCurrentTaskState();
    void NotifyPathStep(const PathStep& step);
    void NotifyResultsChanged();
    void AbandonExamination();

    ExamPorts m_ports;
    std::int32_t m_stage = StageSignIn;
    bool m_examineeMode = false;
    bool m_signInRevealed = false;
    bool m_examinationOpen = false;  // identified, and not yet timed out
    TaskTable m_results{};
    std::int32_t m_currentTask = 1;
    std::int64_t m_markMs = 0;
    std::int64_t m_nowMs = 0;
    std::int64_t m_testStartMs = 0;  // the mark taken when the test started
    std::int32_t m_pathTask = 1;     // the task on screen as the journal was last told
    std::optional<ReportLines> m_report;
    std::size_t m_reportStart = 0;  // where the header of the examination under way begins
    SelectorBoard m_selectors;
    std::array<SpeedButton*, AnswerCount + 1> m_answerButtons{};
    std::array<SpeedButton*, TaskCount + 1> m_taskButtons{};
};

}  // namespace exam
