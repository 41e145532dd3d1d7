#pragma once

// Fakes of the world around the examination: a window that keeps the visibility and enabled
// state of the elements the focus rule looks at, a workstation, clocks the test moves by hand,
// fixed Russian regional settings. Every operation is logged in one list, in call order.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exam/examination.h"

namespace examtest {

using exam::Element;

class FakeWindow : public exam::Window {
public:
    explicit FakeWindow(std::vector<std::string>& log);

    void BringToFront(Element screen) override;
    void SetVisible(Element element, bool visible) override;
    void SetEnabled(Element element, bool enabled) override;
    void SetFocus(Element element) override;
    std::string EditText(Element edit) const override;
    void SetEditText(Element edit, const std::string& text) override;
    void SetPasswordMasking(Element edit, bool masked) override;
    void SetCaption(Element element, const std::string& caption) override;
    void SetStatusText(int panel, const std::string& text) override;
    void ClearMemo(Element memo) override;
    void AddMemoLine(Element memo, const std::string& line) override;
    void SetMemoFont(Element memo, const exam::MemoFont& font) override;
    void UnbindKeyHandler() override;
    void LoadPicture(int number) override;
    void SetTimerInterval(std::uint32_t ms) override;
    void StartTimer() override;
    void StopTimer() override;
    void CloseMainWindow() override;

    // Typing into a field, as the examinee or operator does.
    void Type(Element edit, const std::string& text) { edits[edit] = text; }

    std::vector<std::string>& log;
    exam::Examination* exam = nullptr;  // for the close, which runs FormClose
    std::map<Element, bool> visible;
    std::map<Element, bool> enabled;
    std::map<Element, std::string> edits;
    std::map<Element, std::string> captions;
    std::map<int, std::string> status;
    std::vector<std::string> memo;
    exam::MemoFont memoFont;
    bool masked = true;
    bool keysBound = true;
    bool closed = false;
    Element front = Element::PaPassword;
    Element focus = Element::AboutBox;  // nothing focused yet
    int taskPicture = 0;
    int answerPictures[6] = {};
    std::uint32_t timerInterval = 600000;
    bool timerRunning = false;
    int timerStarts = 0;  // starts of a stopped timer
};

class FakeWorkstation : public exam::Workstation {
public:
    explicit FakeWorkstation(std::vector<std::string>& l) : log(l) {}
    void PlayCue(const std::string& name) override { log.push_back("PlayCue " + name); }
    void SetKeyboardLayout(const std::string& code) override {
        log.push_back("SetKeyboardLayout " + code);
    }
    void HideTaskbar() override { log.push_back("HideTaskbar"); }
    void ShowTaskbar() override { log.push_back("ShowTaskbar"); }
    void MovePointer(std::uint16_t x, std::uint16_t y) override {
        log.push_back("MovePointer " + std::to_string(x) + "," + std::to_string(y));
    }
    void AddAboutCommand() override { log.push_back("AddAboutCommand"); }
    std::vector<std::string>& log;
};

class FakeClock : public exam::IntervalClock {
public:
    std::int64_t NowMs() override { return ms; }
    std::int64_t ms = 5'000'000;
};

class FakeWallClock : public exam::WallClock {
public:
    exam::LocalDateTime Now() override { return now; }
    exam::LocalDateTime now{2024, 3, 15, 10, 12, 24, 0};
};

// day.month.year, hours:minutes:seconds, decimal comma
class RussianRegional : public exam::RegionalSettings {
public:
    std::string ShortDate(const exam::LocalDateTime& t) const override;
    std::string LongTime(const exam::LocalDateTime& t) const override;
    std::string DecimalSeparator() const override { return ","; }
};

// A whole station around one Examination, with helpers that act as the operator and examinee.
struct Station {
    explicit Station(exam::SignInPolicy* signIn = nullptr, exam::ExamJournal* journal = nullptr);

    void Key(std::uint16_t key);            // a key down, if the key preview is still bound
    void Click(exam::SpeedButton* button);  // a mouse click on a selector button
    void Timeout();                         // the test timer fires, if it runs
    // FormCreate, the About window's OK (default sign-in), the code and name typed.
    void ToIdentification(const std::string& code, const std::string& name);
    // ToIdentification, then Enter.
    void ToInstruction(const std::string& code = "К-25", const std::string& name = "Тестовый Т.Т.");
    void ToTesting();  // ToInstruction, then F1
    std::vector<std::string> TakeLog();

    std::vector<std::string> log;
    FakeWindow window{log};
    FakeWorkstation workstation{log};
    FakeClock clock;
    FakeWallClock wall;
    RussianRegional regional;
    exam::BuiltInSignIn defaultSignIn;
    std::unique_ptr<exam::Examination> exam;
};

}  // namespace examtest
