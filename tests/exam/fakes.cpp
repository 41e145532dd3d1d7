#include "fakes.h"

#include <cstdio>

namespace examtest {

namespace {

std::string Name(Element e) {
    return exam::ElementName(e);
}

// Element -> the element that contains it, for the focus rule.
Element ParentOf(Element e, bool& hasParent) {
    hasParent = true;
    switch (e) {
        case Element::EditUser:
            return Element::GroupBoxUser;
        case Element::EditPassword:
            return Element::GroupBoxPasswrd;
        case Element::GroupBoxUser:
        case Element::GroupBoxPasswrd:
        case Element::BtnEnter:
        case Element::BtnExit:
            return Element::PaPassword;
        case Element::paExample:
        case Element::gbInstr:
            return Element::paInstr;
        case Element::mInstruction:
            return Element::gbInstr;
        case Element::bbTest:
            return Element::paExample;
        default:
            hasParent = false;
            return e;
    }
}

}  // namespace

FakeWindow::FakeWindow(std::vector<std::string>& l) : log(l) {
    for (Element e : {Element::GroupBoxUser, Element::GroupBoxPasswrd, Element::BtnEnter,
                      Element::BtnExit, Element::AboutBox})
        visible[e] = false;
}

void FakeWindow::BringToFront(Element screen) {
    log.push_back("BringToFront " + Name(screen));
    front = screen;
}
void FakeWindow::SetVisible(Element e, bool v) {
    log.push_back(std::string(v ? "Show " : "Hide ") + Name(e));
    visible[e] = v;
}
void FakeWindow::SetEnabled(Element e, bool v) {
    log.push_back(std::string(v ? "Enable " : "Disable ") + Name(e));
    enabled[e] = v;
}
void FakeWindow::SetFocus(Element e) {
    log.push_back("SetFocus " + Name(e));
    for (Element x = e;;) {
        const bool shown = !visible.contains(x) || visible[x];
        const bool on = !enabled.contains(x) || enabled[x];
        if (!shown || !on) throw exam::ToolkitError(exam::CannotFocusError);
        bool hasParent = false;
        x = ParentOf(x, hasParent);
        if (!hasParent) break;
    }
    focus = e;
}
std::string FakeWindow::EditText(Element e) const {
    auto it = edits.find(e);
    return it == edits.end() ? std::string() : it->second;
}
void FakeWindow::SetEditText(Element e, const std::string& text) {
    log.push_back("SetEditText " + Name(e) + " \"" + text + "\"");
    edits[e] = text;
}
void FakeWindow::SetPasswordMasking(Element e, bool m) {
    log.push_back("SetPasswordMasking " + Name(e) + (m ? " on" : " off"));
    masked = m;
}
void FakeWindow::SetCaption(Element e, const std::string& caption) {
    log.push_back("SetCaption " + Name(e) + " \"" + caption + "\"");
    captions[e] = caption;
}
void FakeWindow::SetStatusText(int panel, const std::string& text) {
    log.push_back("SetStatusText " + std::to_string(panel) + " \"" + text + "\"");
    status[panel] = text;
}
void FakeWindow::ClearMemo(Element e) {
    log.push_back("ClearMemo " + Name(e));
    memo.clear();
}
void FakeWindow::AddMemoLine(Element e, const std::string& line) {
    log.push_back("AddMemoLine " + Name(e) + " \"" + line + "\"");
    memo.push_back(line);
}
void FakeWindow::SetMemoFont(Element e, const exam::MemoFont& f) {
    log.push_back("SetMemoFont " + Name(e));
    memoFont = f;
}
void FakeWindow::UnbindKeyHandler() {
    log.push_back("UnbindKeyHandler");
    keysBound = false;
}
void FakeWindow::LoadPicture(int number) {
    log.push_back("LoadPicture " + std::to_string(number));
    if (number >= 1 && number <= 20)
        taskPicture = number;
    else if (number >= 21 && number <= 30)
        answerPictures[(number - 21) % 5 + 1] = number;
    else
        throw exam::ToolkitError("Resource " + std::to_string(number) + " not found");
}
void FakeWindow::SetTimerInterval(std::uint32_t ms) {
    log.push_back("SetTimerInterval " + std::to_string(ms));
    timerInterval = ms;
}
void FakeWindow::StartTimer() {
    log.push_back("StartTimer");
    if (!timerRunning) ++timerStarts;
    timerRunning = true;
}
void FakeWindow::StopTimer() {
    log.push_back("StopTimer");
    timerRunning = false;
}
void FakeWindow::CloseMainWindow() {
    log.push_back("CloseMainWindow");
    closed = true;
    if (exam) exam->FormClose();
}

std::string RussianRegional::ShortDate(const exam::LocalDateTime& t) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
    return buf;
}
std::string RussianRegional::LongTime(const exam::LocalDateTime& t) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

Station::Station(exam::SignInPolicy* signIn, exam::ExamJournal* journal) {
    exam = std::make_unique<exam::Examination>(exam::ExamPorts{
        window, workstation, clock, wall, regional, signIn ? *signIn : defaultSignIn, journal});
    window.exam = exam.get();
}

void Station::Key(std::uint16_t key) {
    if (window.keysBound && !window.closed) exam->FormKeyDown(key);
}

void Station::Click(exam::SpeedButton* button) {
    button->Click();
}

void Station::Timeout() {
    if (!window.timerRunning) return;
    exam->TimerTimer();
}

void Station::ToIdentification(const std::string& code, const std::string& name) {
    exam->FormCreate();
    exam->OKButtonClick();
    window.Type(Element::EditUser, code);
    window.Type(Element::EditPassword, name);
}

void Station::ToInstruction(const std::string& code, const std::string& name) {
    ToIdentification(code, name);
    Key(exam::vk::Return);
}

void Station::ToTesting() {
    ToInstruction();
    Key(exam::vk::F1);
}

std::vector<std::string> Station::TakeLog() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
}

}  // namespace examtest
