#pragma once

// A world for the examination core without a window: it records nothing but the two edit
// fields, and its clocks move only when told to.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "exam/examination.h"

namespace archivetest {

class QuietWindow final : public exam::Window {
public:
    void BringToFront(exam::Element) override {}
    void SetVisible(exam::Element, bool) override {}
    void SetEnabled(exam::Element, bool) override {}
    void SetFocus(exam::Element) override {}
    std::string EditText(exam::Element e) const override {
        const auto it = texts.find(e);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetEditText(exam::Element e, const std::string& text) override { texts[e] = text; }
    void SetPasswordMasking(exam::Element, bool) override {}
    void SetCaption(exam::Element, const std::string&) override {}
    void SetStatusText(int, const std::string&) override {}
    void ClearMemo(exam::Element) override {}
    void AddMemoLine(exam::Element, const std::string&) override {}
    void SetMemoFont(exam::Element, const exam::MemoFont&) override {}
    void UnbindKeyHandler() override {}
    void LoadPicture(int) override {}
    void SetTimerInterval(std::uint32_t) override {}
    void StartTimer() override {}
    void StopTimer() override {}
    void CloseMainWindow() override {}

    std::map<exam::Element, std::string> texts;
};

class QuietWorkstation final : public exam::Workstation {
public:
    void PlayCue(const std::string&) override {}
    void SetKeyboardLayout(const std::string&) override {}
    void HideTaskbar() override {}
    void ShowTaskbar() override {}
    void MovePointer(std::uint16_t, std::uint16_t) override {}
    void AddAboutCommand() override {}
};

class ManualClock final : public exam::IntervalClock {
public:
    std::int64_t NowMs() override { return ms; }
    std::int64_t ms = 36'000'000;
};

class ManualWallClock final : public exam::WallClock {
public:
    exam::LocalDateTime Now() override { return now; }
    exam::LocalDateTime now{2024, 3, 15, 10, 12, 24, 0};
};

// Day.month.four-digit year, hours:minutes:seconds, decimal comma.
class RussianRegional final : public exam::RegionalSettings {
public:
    std::string ShortDate(const exam::LocalDateTime& t) const override {
        char text[16];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day, t.month, t.year);
        return text;
    }
    std::string LongTime(const exam::LocalDateTime& t) const override {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return text;
    }
    std::string DecimalSeparator() const override { return ","; }
};

// The worked example of the report: an examinee К-25, Тестовый Т.Т., identified at 10:12:24 on
// 15 March 2024, 183.462 s on the instruction, 15 answers of which 11 right, the time-out on
// task 18 at 10:22:27.
struct WorkedExample {
    static constexpr const char* Code = "К-25";
    static constexpr const char* Name = "Тестовый Т.Т.";
    static constexpr std::int64_t InstructionMs = 183'462;
    static constexpr std::array<int, 21> Answers = {0,  2, 4, 1, 3,  5,  -1, 5,  2,  1, 2,
                                                    -1, 2, 3, 2, 3,  4,  4,  -1, -1, -1};
    static constexpr std::array<std::int64_t, 21> TaskMs = {
        0,     12231, 20908, 28472, 16650, 22013, 8344,  24780, 31126, 17003, 14491,
        35517, 19870, 38238, 26601, 20117, 23952, 11884, 47849, 0,     0};
    static constexpr int LastTask = 18;
};

// An examination core wired to a journal, with steps named as an operator and examinee act.
class ExamRig {
public:
    explicit ExamRig(exam::ExamJournal* journal)
        : m_exam(exam::ExamPorts{window, workstation, clock, wall, regional, signIn, journal}) {
        m_exam.FormCreate();
        m_exam.OKButtonClick();  // the default sign-in: both fields empty
    }

    void Identify(const std::string& code, const std::string& name) {
        window.texts[exam::Element::EditUser] = code;
        window.texts[exam::Element::EditPassword] = name;
        m_exam.BtnEnterClick();
    }
    void StartTest(std::int64_t afterMs) {
        clock.ms += afterMs;
        m_exam.FormKeyDown(exam::vk::F1);
    }
    void Answer(int answer) { m_exam.FormKeyDown(static_cast<std::uint16_t>(exam::vk::Digit1 + answer - 1)); }
    void Next(std::int64_t afterMs) {
        clock.ms += afterMs;
        m_exam.FormKeyDown(exam::vk::Return);
    }
    void TimeOut(std::int64_t afterMs, const exam::LocalDateTime& at) {
        clock.ms += afterMs;
        wall.now = at;
        m_exam.TimerTimer();
    }
    void AboutOk() { m_exam.OKButtonClick(); }
    void Close() { m_exam.FormClose(); }

    // The worked example up to the time-out; with `throughTask` < 18 it stops after the answer
    // of that task instead, with the examination still running.
    void RunWorkedExample(int throughTask = WorkedExample::LastTask) {
        Identify(WorkedExample::Code, WorkedExample::Name);
        StartTest(WorkedExample::InstructionMs);
        for (int k = 1; k <= throughTask; ++k) {
            if (WorkedExample::Answers[k] != exam::NoAnswer) Answer(WorkedExample::Answers[k]);
            if (k < WorkedExample::LastTask && k < throughTask) Next(WorkedExample::TaskMs[k]);
        }
        if (throughTask == WorkedExample::LastTask)
            TimeOut(WorkedExample::TaskMs[WorkedExample::LastTask], {2024, 3, 15, 10, 22, 27, 0});
    }

    exam::Examination& Exam() { return m_exam; }

    QuietWindow window;
    QuietWorkstation workstation;
    ManualClock clock;
    ManualWallClock wall;
    RussianRegional regional;
    exam::BuiltInSignIn signIn;

private:
    exam::Examination m_exam;
};

}  // namespace archivetest
