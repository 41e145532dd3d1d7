#pragma once

#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

#include "exam/examination.h"
#include "station/workstation/workstation.h"

class QGroupBox;

namespace station {

class TAboutBox;
class SpeedButtonWidget;
class StatusBarWidget;
class MemoWidget;

// What the program plugs into the main window. Anything left empty gets the built-in part:
// the built-in sign-in, no journal, the platform's workstation, the system's clocks and
// regional settings.
struct FormOptions {
    exam::SignInPolicy* signIn = nullptr;
    exam::ExamJournal* journal = nullptr;
    std::unique_ptr<exam::Workstation> workstation;
    exam::IntervalClock* clock = nullptr;
    exam::WallClock* wallClock = nullptr;
    const exam::RegionalSettings* regional = nullptr;
};

// The main window "Form1": the three screens of an examination, the test timer and the key
// preview. It is the window the examination acts on, the host of the workstation backend, and
// it draws the selector buttons of the examination's board.
class TForm1 final : public QWidget,
                     public exam::Window,
                     public WorkstationHost,
                     private exam::SelectorBoard::Listener {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 1026;
    static constexpr int DesignHeight = 741;

    // Builds every element and runs FormCreate, all before the window is shown.
    explicit TForm1(FormOptions options = {});
    ~TForm1() override;

    // The About window, created after the main window; the two reach each other.
    void SetAboutBox(TAboutBox* aboutBox) { m_aboutBox = aboutBox; }
    TAboutBox* AboutBox() const { return m_aboutBox; }

    // The system-command path: a command of the window menu (or of the context menu where the
    // window manager owns the window menu) with its number.
    void SystemCommand(std::uint32_t command);
    // The About window's OK.
    void AboutOk();

    exam::Examination& Exam() { return *m_exam; }
    exam::Workstation& Workstation() { return *m_workstation; }
    QWidget* ElementWidget(exam::Element element) const;
    SpeedButtonWidget* SelectorWidget(const exam::SpeedButton* button) const;
    StatusBarWidget* StatusBar() const { return m_statusBar; }
    MemoWidget* Memo() const { return m_memo; }
    QTimer* TestTimer() const { return m_timer; }
    QWidget* FrontScreen() const { return m_front; }
    bool KeysBound() const { return m_keysBound; }

    // For tests only: the test ends after `limit` instead of the test's own time. The program
    // itself never calls this.
    void UseTimeLimitForTests(std::chrono::milliseconds limit);

    // exam::Window
    void BringToFront(exam::Element screen) override;
    void SetVisible(exam::Element element, bool visible) override;
    void SetEnabled(exam::Element element, bool enabled) override;
    void SetFocus(exam::Element element) override;
    std::string EditText(exam::Element edit) const override;
    void SetEditText(exam::Element edit, const std::string& text) override;
    void SetPasswordMasking(exam::Element edit, bool masked) override;
    void SetCaption(exam::Element element, const std::string& caption) override;
    void SetStatusText(int panel, const std::string& text) override;
    void ClearMemo(exam::Element memo) override;
    void AddMemoLine(exam::Element memo, const std::string& line) override;
    void SetMemoFont(exam::Element memo, const exam::MemoFont& font) override;
    void UnbindKeyHandler() override;
    void LoadPicture(int number) override;
    void SetTimerInterval(std::uint32_t ms) override;
    void StartTimer() override;
    void StopTimer() override;
    void CloseMainWindow() override;

    // WorkstationHost
    std::uintptr_t NativeWindowHandle() override;
    void AddWindowMenuCommand(std::uint32_t id, const std::string& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void ButtonCreated(exam::SpeedButton& button) override;
    void ButtonChanged(exam::SpeedButton& button) override;

    void BuildSignInScreen();
    void BuildTestScreen();
    void BuildInstructionScreen();
    void Register(exam::Element element, QWidget* widget);
    QWidget* Widget(exam::Element element) const;
    QLineEdit* Edit(exam::Element element) const;
    void Run(const std::function<void()>& handler);
    void LoadExamplePictures();

    std::unique_ptr<exam::Workstation> m_workstation;
    std::unique_ptr<exam::IntervalClock> m_ownClock;
    std::unique_ptr<exam::WallClock> m_ownWallClock;
    std::unique_ptr<exam::RegionalSettings> m_ownRegional;
    std::unique_ptr<exam::SignInPolicy> m_ownSignIn;
    std::unique_ptr<exam::Examination> m_exam;

    std::array<QWidget*, static_cast<std::size_t>(exam::Element::AboutBox) + 1> m_elements{};
    std::array<QLabel*, 6> m_pictures{};  // ImageTask, ImageAnswerA..E
    struct DecodedPicture {
        int element = -1;  // index into m_pictures, -1 for none
        QPixmap pixmap;
    };
    std::array<DecodedPicture, 31> m_decoded{};  // by picture number
    std::array<QLabel*, 9> m_examplePictures{};  // the four example tasks, the five answers
    bool m_examplesLoaded = false;
    QPointer<TAboutBox> m_aboutBox;
    StatusBarWidget* m_statusBar = nullptr;
    MemoWidget* m_memo = nullptr;
    QTimer* m_timer = nullptr;
    QWidget* m_front = nullptr;
    std::unordered_map<const exam::SpeedButton*, SpeedButtonWidget*> m_selectorWidgets;
    std::optional<std::chrono::milliseconds> m_testTimeLimit;
    bool m_keysBound = true;
    bool m_closed = false;
    bool m_keepFocus = false;
};

}  // namespace station
