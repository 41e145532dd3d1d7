#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "windowmenu.h"

namespace exam {
class Examination;
}

namespace station {

class TAboutBox;
class MemoWidget;
class OneShotTimer;
class SignInCheck;
class StatusBarWidget;
class WindowPlatform;

// The main window "Form1": the three screens (built from the screen layout), the key preview,
// the focus kept on the screen in front, the window's own menu and its close. Every event it
// receives runs a handler of the examination attached to it by the station's wiring.
class TForm1 final : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 1026;
    static constexpr int DesignHeight = 741;
    // The window's caption (UTF-8).
    static constexpr const char* Caption = "ORVID - Тест пространственного мышления \"Фигуры\"";

    TForm1();
    ~TForm1() override;

    // The examination whose handlers the window's events run, the test timer it stops when it
    // closes and the sign-in check its handlers may wait for (none: they never wait).
    void Attach(exam::Examination& exam, OneShotTimer& timer, SignInCheck* signIn);
    void Detach();

    // The About window, made when it is first needed (the first screen shows only the main
    // window); the two reach each other.
    void SetAboutBox(TAboutBox* aboutBox) { m_aboutBox = aboutBox; }
    TAboutBox* AboutBox();
    bool HasAboutBox() const { return !m_aboutBox.isNull(); }

    // The system-command path: a command of the window menu with its number.
    void SystemCommand(std::uint32_t command);
    // The About window's OK.
    void AboutOk();
    // What the test screen needs before it is first shown, besides what the window itself
    // prepares (its faces, glyphs and example pictures): one piece at each call, false once
    // nothing is left.
    void SetTestScreenPreparation(std::function<bool()> prepareOne) { m_prepareTestScreen = std::move(prepareOne); }
    // Makes ready what the test screen needs the first time it shows (the faces and glyphs of
    // its texts, its pictures), so that F1 shows it at once. Runs by itself once the
    // identification has been shown, a piece at a time between the window's events.
    void PrepareTestScreen();
    bool TestScreenPrepared() const { return m_testScreenPrepared; }
    // Runs `then` once, when the window's first paint has gone to the display (at the latest a
    // second after the window is shown, should nothing be painted).
    void AfterFirstPaint(std::function<void()> then);
    // Runs one handler: an error that ends it goes to the error box; a handler that meets a
    // sign-in check not yet done runs again once the check is done.
    void Run(const std::function<void()>& handler);

    // The screen in front; the focus follows it: an element behind it never keeps the focus.
    void BringScreenToFront(QWidget* screen);
    QWidget* FrontScreen() const { return m_front; }
    // Enables or disables an element without handing its focus on to an element behind the
    // screen in front.
    void EnableElement(QWidget* widget, bool enabled);
    void UnbindKeys() { m_keysBound = false; }
    bool KeysBound() const { return m_keysBound; }

    WindowMenu& Menu() { return m_menu; }
    WindowPlatform& Platform() { return *m_platform; }
    StatusBarWidget* StatusBar() const { return m_statusBar; }
    MemoWidget* Memo() const { return m_memo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool LoadExamplePicture();
    void LoadExamplePictures();
    bool ExamplesWanted() const;
    void DropExamplePictures();
    void PrepareTestScreenAfterNextPaint();
    void PrepareNextPiece();
    void RunAfterFirstPaint();
    void RenderTestScreen();
    void KeepFocusInFront(QWidget* focus);
    void Press(void (exam::Examination::*handler)());
    void CallExam(void (exam::Examination::*handler)());

    std::unique_ptr<WindowPlatform> m_platform;
    WindowMenu m_menu;
    exam::Examination* m_exam = nullptr;
    OneShotTimer* m_timer = nullptr;
    SignInCheck* m_signIn = nullptr;
    QPointer<TAboutBox> m_aboutBox;
    QWidget* m_screens[3] = {};  // paTest, paInstr, PaPassword
    StatusBarWidget* m_statusBar = nullptr;
    MemoWidget* m_memo = nullptr;
    QWidget* m_examples = nullptr;  // paExample
    QWidget* m_front = nullptr;
    QMetaObject::Connection m_focusWatch;
    std::function<bool()> m_prepareTestScreen;
    std::function<void()> m_afterFirstPaint;
    int m_examplesLoaded = 0;  // of the nine
    bool m_testScreenPrepared = false;
    bool m_preparationDue = false;
    bool m_borderFixed = false;
    bool m_keysBound = true;
    bool m_closed = false;
    bool m_keepFocus = false;
};

}  // namespace station
