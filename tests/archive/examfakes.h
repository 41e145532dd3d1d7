#pragma once

// An examination core in the world of the core's own fakes, driven as an operator and an
// examinee act, with the worked example of the report.

#include <array>
#include <string>

#include "exam/examination.h"
#include "fakes.h"

namespace archivetest {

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
    explicit ExamRig(exam::ExamJournal* journal) : m_station(nullptr, journal) {
        Exam().FormCreate();
        Exam().OKButtonClick();  // the default sign-in: both fields empty
    }

    void Identify(const std::string& code, const std::string& name) {
        m_station.window.Type(exam::Element::EditUser, code);
        m_station.window.Type(exam::Element::EditPassword, name);
        Exam().BtnEnterClick();
    }
    void StartTest(std::int64_t afterMs) {
        m_station.clock.ms += afterMs;
        Exam().FormKeyDown(exam::vk::F1);
    }
    void Answer(int answer, std::int64_t afterMs = 0) {
        m_station.clock.ms += afterMs;
        Exam().FormKeyDown(static_cast<std::uint16_t>(exam::vk::Digit1 + answer - 1));
    }
    void Next(std::int64_t afterMs) {
        m_station.clock.ms += afterMs;
        Exam().FormKeyDown(exam::vk::Return);
    }
    void TimeOut(std::int64_t afterMs, const exam::LocalDateTime& at) {
        m_station.clock.ms += afterMs;
        m_station.wall.now = at;
        Exam().TimerTimer();
    }
    // During or after a test the OK ends in the toolkit's focus error, which the station shows
    // in its error box; what the Enter action did before it stays done.
    void AboutOk() {
        try {
            Exam().OKButtonClick();
        } catch (const exam::ToolkitError&) {
        }
    }
    void Close() { Exam().FormClose(); }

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

    exam::Examination& Exam() { return *m_station.exam; }

private:
    examtest::Station m_station;
};

}  // namespace archivetest
