// The settings sign-in as the examination uses it: the Enter action's refused and accepted
// branches, driven through a real exam::Examination.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "exam/examination.h"
#include "fakes.h"
#include "station/signin/settingssignin.h"

namespace {

using exam::Element;

// Drives a real exam::Examination against a sign-in kept in a temporary settings file, with a fake
// window in place of the screen. A test stores a sign-in with Configure or leaves the file absent,
// opens the sign-in from the About window, types, triggers the Enter action, then reads the
// outcome from the stage, the fields, the station's log and the collected reports. Members are
// built in the order they are declared: the folder gives the store its path, the sign-in uses the
// store, and the station takes a pointer to the sign-in, so reordering them would use a member
// before it exists.
class SignInThroughExamination : public ::testing::Test {
protected:
    SignInThroughExamination()
        : m_store(m_dir.filePath(QStringLiteral("station.ini"))),
          m_signIn(m_store, [this](const std::string& m) { reports.push_back(m); }),
          m_station(&m_signIn) {}

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        exam.FormCreate();
    }

    void Configure(const QString& user, const QByteArray& password) {
        ASSERT_EQ(m_store.Set(user, password, station::SignInHashing::MinIterations), QString());
    }
    void Type(const std::string& user, const std::string& password) {
        window.Type(Element::EditUser, user);
        window.Type(Element::EditPassword, password);
    }
    // What the station asked of the window and the workstation, of one kind, in order.
    std::vector<std::string> Asked(const std::string& operation) const {
        std::vector<std::string> asked;
        // A log entry is the operation, a blank and its argument: "SetFocus EditUser" asked for as
        // SetFocus yields EditUser. The blank in the prefix keeps a longer operation name from
        // matching.
        for (const std::string& entry : m_station.log)
            if (entry.rfind(operation + " ", 0) == 0) asked.push_back(entry.substr(operation.size() + 1));
        return asked;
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
        EXPECT_TRUE(window.masked);
        // Counted over the whole log, so it also holds after several refusals in a row: one more
        // layout request from one of them would make it two.
        EXPECT_EQ(Asked("SetKeyboardLayout").size(), 1u) << "the layout changed on a refusal";
    }

    QTemporaryDir m_dir;
    station::SignInStore m_store;
    std::vector<std::string> reports;
    station::SettingsSignIn m_signIn;
    examtest::Station m_station;
    examtest::FakeWindow& window = m_station.window;
    exam::Examination& exam = *m_station.exam;
};

TEST_F(SignInThroughExamination, NothingSetTheFirstOkSignsIn) {
    OpenSignIn();
    EXPECT_EQ(exam.Stage(), exam::StageIdentification);
    EXPECT_TRUE(exam.ExamineeMode());
    EXPECT_EQ(window.focus, Element::EditUser);
    EXPECT_EQ(Asked("SetKeyboardLayout").back(), exam::LayoutRussian);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SignInThroughExamination, WrongPasswordIsRefusedAndAsksForItAgain) {
    Configure(QStringLiteral("Оператор"), "Секрет 1");
    OpenSignIn();
    // The first OK runs the Enter action on empty fields: refused, then the cursor goes on to the
    // user-name field.
    ExpectRefused("");
    EXPECT_EQ(Asked("SetFocus"), (std::vector<std::string>{"EditPassword", "EditUser"}));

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
        // Moved off the password field first, or the focus left by the previous attempt would
        // satisfy the check below by itself.
        window.focus = Element::EditUser;
        exam.BtnEnterClick();
        ExpectRefused(a.user);
        EXPECT_EQ(window.focus, Element::EditPassword);
    }
    EXPECT_TRUE(reports.empty()) << "a refusal of intact settings shows no message";

    Type("Оператор", "Секрет 1");
    // Return instead of the button, so the accepted branch is reached from the keyboard.
    exam.FormKeyDown(exam::vk::Return);
    EXPECT_EQ(exam.Stage(), exam::StageIdentification);
    // The same field now takes the examinee's code, so the operator's name must be gone from it.
    EXPECT_EQ(window.EditText(Element::EditUser), "");
    EXPECT_EQ(window.EditText(Element::EditPassword), "");
    EXPECT_EQ(window.focus, Element::EditUser);
    EXPECT_FALSE(window.masked);
    EXPECT_EQ(window.captions[Element::GroupBoxUser], "Введите код обследуемого");
}

TEST_F(SignInThroughExamination, DamagedSettingsRefuseWithTheRefusedBranchAndOneReportEach) {
    Configure(QStringLiteral("operator"), "secret");
    {
        // Leaving the block destroys the QSettings object, which writes the change to the file
        // before the sign-in reads it.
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
    // Fatal, because the next line indexes the second report.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("--set-sign-in"), std::string::npos);
}

}  // namespace
