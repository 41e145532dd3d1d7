#pragma once

// What the examination needs of the world around it: the window it acts on, the workstation
// (taskbar, keyboard layout, pointer, sounds, system menu), the clocks, the regional settings,
// the sign-in check and the results journal. The window and the platform provide them; tests
// provide fakes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "types.h"

namespace exam {

// An error of the window toolkit. It ends the running handler at the failing step; the effects of
// the earlier steps remain, and the station shows it in the standard error box.
class ToolkitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* CannotFocusError = "Cannot focus a disabled or invisible window";
inline constexpr const char* NoTimersError = "Not enough timers available";

struct MemoFont {
    int pointSize = 14;
    bool bold = false;
    Colour colour = Black;
    bool centred = false;
};

class Window {
public:
    virtual ~Window() = default;

    // Raise one of the three screen panels above the other two.
    virtual void BringToFront(Element screen) = 0;
    virtual void SetVisible(Element element, bool visible) = 0;
    virtual void SetEnabled(Element element, bool enabled) = 0;
    // Throws ToolkitError(CannotFocusError) unless the element and every element containing it
    // are shown and enabled; an element behind the panel in front still counts as shown.
    virtual void SetFocus(Element element) = 0;

    virtual std::string EditText(Element edit) const = 0;
    virtual void SetEditText(Element edit, const std::string& text) = 0;
    virtual void SetPasswordMasking(Element edit, bool masked) = 0;
    virtual void SetCaption(Element element, const std::string& caption) = 0;
    // Panels of the test screen's status bar, counted from 0.
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    virtual void ClearMemo(Element memo) = 0;
    virtual void AddMemoLine(Element memo, const std::string& line) = 0;
    virtual void SetMemoFont(Element memo, const MemoFont& font) = 0;

    // From here on the main window's key preview no longer reaches the examination.
    virtual void UnbindKeyHandler() = 0;
    // Puts picture 1..30 into the picture element it belongs to; throws for any other number or
    // for a picture that cannot be decoded, and then changes no element.
    virtual void LoadPicture(int number) = 0;

    // The one-shot test timer. Starting a running timer leaves it running unchanged; starting may
    // throw ToolkitError(NoTimersError).
    virtual void SetTimerInterval(std::uint32_t ms) = 0;
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;

    // Closes the main window; closing runs the examination's FormClose.
    virtual void CloseMainWindow() = 0;
};

// Workstation measures. Each returns at once and reports no failure.
class Workstation {
public:
    virtual ~Workstation() = default;
    virtual void PlayCue(const std::string& name) = 0;
    virtual void SetKeyboardLayout(const std::string& layoutCode) = 0;
    virtual void HideTaskbar() = 0;
    virtual void ShowTaskbar() = 0;
    virtual void MovePointer(std::uint16_t x, std::uint16_t y) = 0;
    virtual void AddAboutCommand() = 0;
};

// Milliseconds that only ever go forwards; intervals are differences of two readings.
class IntervalClock {
public:
    virtual ~IntervalClock() = default;
    virtual std::int64_t NowMs() = 0;
    // Nanoseconds from now until the clock reads `ms` (negative once it has): what a timer waits
    // for the clock's tick of that reading. A clock that knows only whole milliseconds gives
    // whole milliseconds.
    virtual std::int64_t NanosecondsUntil(std::int64_t ms) { return (ms - NowMs()) * 1000000; }
};

// The local date and time for the report.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual LocalDateTime Now() = 0;
};

// The system's regional formats for dates, times and decimal numbers.
class RegionalSettings {
public:
    virtual ~RegionalSettings() = default;
    virtual std::string ShortDate(const LocalDateTime& t) const = 0;
    virtual std::string LongTime(const LocalDateTime& t) const = 0;
    virtual std::string DecimalSeparator() const = 0;
};

// Decides whether the operator's user name and password open the examination.
class SignInPolicy {
public:
    virtual ~SignInPolicy() = default;
    virtual bool Accepts(const std::string& userName, const std::string& password) = 0;
};

// The sign-in as built: exact, case-sensitive comparison with fixed values, empty by default.
class BuiltInSignIn final : public SignInPolicy {
public:
    BuiltInSignIn() = default;
    BuiltInSignIn(std::string userName, std::string password)
        : m_userName(std::move(userName)), m_password(std::move(password)) {}
    bool Accepts(const std::string& userName, const std::string& password) override {
        return userName == m_userName && password == m_password;
    }

private:
    std::string m_userName;
    std::string m_password;
};

// Told of every step of an examination as it happens, so that its results can be kept. An
// implementation must not throw: it reports its own failures.
class ExamJournal {
public:
    virtual ~ExamJournal() = default;
    virtual void IdentificationAccepted(const std::string& code, const std::string& name,
                                        const LocalDateTime& at) {
        (void)code, (void)name, (void)at;
    }
    virtual void TestStarted(double instructionSeconds) { (void)instructionSeconds; }
    // After every press of an answer (the answer already given pressed again too) and every move
    // between tasks, before ResultsChanged. The path starts at task 1 at 0 ms; the task on screen
    // at the time-out is the current task.
    virtual void PathStepTaken(const PathStep& step) { (void)step; }
    // After every recorded answer and every move between tasks.
    virtual void ResultsChanged(const TaskTable& results, std::int32_t currentTask) {
        (void)results, (void)currentTask;
    }
    // reportLines: this examination's lines, from its header to the end of its result block.
    virtual void TestFinished(const TestScore& score, const TaskTable& results,
                              const std::vector<std::string>& reportLines,
                              const LocalDateTime& endTime) {
        (void)score, (void)results, (void)reportLines, (void)endTime;
    }
    // An examination left before its time-out: by closing the window or by a new identification.
    virtual void ExaminationAbandoned(const TaskTable& results) { (void)results; }
};

}  // namespace exam
