// The settings sign-in as the examination uses it: the Enter action's refused and accepted
// branches, driven through a real exam::Examination.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exam/examination.h"
#include "station/signin/settingssignin.h"

namespace {

using exam::Element;

// Keeps the state of the elements the Enter action touches; focus follows the toolkit's rule.
class FakeWindow : public exam::Window {
public:
    void BringToFront(Element screen) override { front = screen; }
    void SetVisible(Element element, bool visible) override {
        if (visible)
            shown.insert(element);
        else
            shown.erase(element);
    }
    void SetEnabled(Element element, bool enabled) override {
        if (enabled)
            disabled.erase(element);
        else
            disabled.insert(element);
    }
    void SetFocus(Element element) override {
        const Element box =
            element == Element::EditUser ? Element::GroupBoxUser : Element::GroupBoxPasswrd;
        if (!shown.count(box) || disabled.count(element))
            throw exam::ToolkitError(exam::CannotFocusError);
        focus = element;
        focusHistory.push_back(element);
    }
    std::string EditText(Element edit) const override {
        const auto it = texts.find(edit);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetEditText(Element edit, const std::string& text) override { texts[edit] = text; }
    void SetPasswordMasking(Element, bool masked) override { passwordMasked = masked; }
    void SetCaption(Element element, const std::string& caption) override {
        captions[element] = caption;
    }
    void SetStatusText(int, const std::string&) override {}
    void ClearMemo(Element) override {}
    void AddMemoLine(Element, const std::string&) override {}
    void SetMemoFont(Element, const exam::MemoFont&) override {}
    void UnbindKeyHandler() override {}
    void LoadPicture(int) override {}
    void SetTimerInterval(std::uint32_t) override {}
    void StartTimer() override {}
    void StopTimer() override {}
    void CloseMainWindow() override {}

    Element front = Element::PaPassword;
    std::set<Element> shown;
    std::set<Element> disabled;
    std::optional<Element> focus;
    std::vector<Element> focusHistory;
    std::map<Element, std::string> texts;
    std::map<Element, std::string> captions;
    bool passwordMasked = true;
};

class QuietWorkstation : public exam::Workstation {
public:
    void PlayCue(const std::string&) override {}
    void SetKeyboardLayout(const std::string& code) override { layouts.push_back(code); }
    void HideTaskbar() override {}
    void ShowTaskbar() override {}
    void MovePointer(std::uint16_t, std::uint16_t) override {}
    void AddAboutCommand() override {}
    std::vector<std::string> layouts;
};

class StillClock : public exam::IntervalClock, public exam::WallClock {
public:
    std::int64_t NowMs() override { return 0; }
    exam::LocalDateTime Now() override { return {}; }
};

class PlainRegional : public exam::RegionalSettings {
public:
    std::string ShortDate(const exam::LocalDateTime&) const override { return "01.01.2000"; }
    std::string LongTime(const exam::LocalDateTime&) const override { return "0:00:00"; }
    std::string DecimalSeparator() const override { return ","; }
};

class SignInThroughExamination : public ::testing::Test {
protected:
    SignInThroughExamination()
        : m_store(m_dir.filePath(QStringLiteral("station.ini"))),
          m_signIn(m_store, [this](const std::string& m) { reports.push_back(m); }),
          exam({window, workstation, clock, clock, regional, m_signIn, nullptr}) {}

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        exam.FormCreate();
    }

    void Configure(const QString& user, const QByteArray& password) {
        ASSERT_EQ(m_store.Set(user, password, station::SignInHashing::MinIterations), QString());
    }
    void Type(const std::string& user, const std::string& password) {
        window.texts[Element::EditUser] = user;
        window.texts[Element::EditPassword] = password;
    }
    // The operator's way in: the About window's OK reveals the fields and runs the Enter action.
    void OpenSignIn() {
        exam.FormSysCommand(exam::AboutCommandId);
        exam.OKButtonClick();
    }
    void ExpectRefused(const std::string& keptUser) {
        EXPECT_EQ(exam.Stage(), exam::StageSignIn);
        EXPECT_FALSE(exam.ExamineeMode());
        EXPECT_EQ(window.EditText(Element::EditPassword), "");
        EXPECT_EQ(window.EditText(Element::EditUser), keptUser);
        EXPECT_TRUE(window.passwordMasked);
        EXPECT_TRUE(workstation.layouts.size() == 1) << "the layout changed on a refusal";
    }

    QTemporaryDir m_dir;
    station::SignInStore m_store;
    std::vector<std::string> reports;
    FakeWindow window;
    QuietWorkstation workstation;
    StillClock clock;
    PlainRegional regional;
    station::SettingsSignIn m_signIn;
    exam::Examination exam;
};

TEST_F(SignInThroughExamination, NothingSetTheFirstOkSignsIn) {
    OpenSignIn();
    EXPECT_EQ(exam.Stage(), exam::StageIdentification);
    EXPECT_TRUE(exam.ExamineeMode());
    EXPECT_EQ(window.focus, Element::EditUser);
    EXPECT_EQ(workstation.layouts.back(), exam::LayoutRussian);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SignInThroughExamination, WrongPasswordIsRefusedAndAsksForItAgain) {
    Configure(QStringLiteral("Оператор"), "Секрет 1");
    OpenSignIn();
    // The first OK runs the Enter action on empty fields: refused, then the cursor goes on to the
    // user-name field.
    ExpectRefused("");
    ASSERT_EQ(window.focusHistory.size(), 2u);
    EXPECT_EQ(window.focusHistory[0], Element::EditPassword);
    EXPECT_EQ(window.focusHistory[1], Element::EditUser);

    struct Attempt {
        const char* what;
        std::string user, password;
    };
    const Attempt attempts[] = {
        {"wrong password", "Оператор", "Секрет 2"},
        {"password with a trailing blank", "Оператор", "Секрет 1 "},
        {"user name in other case", "оператор", "Секрет 1"},
        {"both empty", "", ""},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        Type(a.user, a.password);
        window.focus = Element::EditUser;
        exam.BtnEnterClick();
        ExpectRefused(a.user);
        EXPECT_EQ(window.focus, Element::EditPassword);
    }
    EXPECT_TRUE(reports.empty()) << "a refusal of intact settings shows no message";

    Type("Оператор", "Секрет 1");
    exam.FormKeyDown(exam::vk::Return);
    EXPECT_EQ(exam.Stage(), exam::StageIdentification);
    EXPECT_EQ(window.EditText(Element::EditUser), "");
    EXPECT_EQ(window.EditText(Element::EditPassword), "");
    EXPECT_EQ(window.focus, Element::EditUser);
    EXPECT_FALSE(window.passwordMasked);
    EXPECT_EQ(window.captions[Element::GroupBoxUser], "Введите код обследуемого");
}

TEST_F(SignInThroughExamination, DamagedSettingsRefuseWithTheRefusedBranchAndOneReportEach) {
    Configure(QStringLiteral("operator"), "secret");
    {
        QSettings settings(m_store.Location(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("SignIn/Iterations"), QStringLiteral("lots"));
    }
    OpenSignIn();
    ExpectRefused("");
    EXPECT_EQ(reports.size(), 1u);

    Type("operator", "secret");
    exam.BtnEnterClick();
    ExpectRefused("operator");
    EXPECT_EQ(window.focus, Element::EditPassword);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("--set-sign-in"), std::string::npos);
}

}  // namespace
