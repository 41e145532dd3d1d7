#pragma once

// The window as the examination sees it: the element operations, the pictures and the test
// timer, on the main window's widgets.

#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "exam/ports.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace exam {
class Examination;
}

namespace station {

class OneShotTimer;
class TForm1;

class FormPort final : public exam::Window {
public:
    // `limit`, when given, replaces the test's own time (the end-to-end test's short test).
    FormPort(TForm1& form, OneShotTimer& timer, exam::IntervalClock& clock,
             std::optional<std::chrono::milliseconds> limit = std::nullopt);
    ~FormPort() override;
    FormPort(const FormPort&) = delete;
    FormPort& operator=(const FormPort&) = delete;
    // The examination whose start mark the test's time counts from.
    void SetExamination(const exam::Examination& exam) { m_exam = &exam; }

    QWidget* ElementWidget(exam::Element element) const;
    std::int64_t TimerInterval() const { return m_interval; }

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

    // Decodes the pictures asked for before the test screen was first needed and puts them in
    // their places: all of them, or one at a time (false once none is left).
    void ShowWaitingPictures();
    bool ShowWaitingPicture();
    // Opens the closing screen's face and renders its glyphs off the screen (by itself once the
    // test screen has been drawn).
    void PrepareClosingScreen();
    bool ClosingScreenPrepared() const { return m_closingPrepared; }
    // Whether the display keeps the closing screen's picture, ready for the time-out.
    bool ClosingFrameKept() const { return m_frameKept; }
    // The test's time is up, at its clock's tick: the closing screen drawn beforehand goes to the
    // display at once (where the display keeps it), ahead of the time-out's handler, which sets
    // the elements to that screen, records the end and plays the end sound; the window's own paint
    // of the same screen follows that handler.
    void TimeUp();

private:
    void KeepClosingFrame();
    void ShowClosingFrame();
    QWidget* Widget(exam::Element element) const;
    QLineEdit* Edit(exam::Element element) const;

    TForm1& m_form;
    OneShotTimer& m_timer;
    exam::IntervalClock& m_clock;
    std::optional<std::chrono::milliseconds> m_limit;
    const exam::Examination* m_exam = nullptr;
    std::int64_t m_interval = 0;
    std::array<QWidget*, static_cast<std::size_t>(exam::Element::AboutBox) + 1> m_elements{};
    void DecodeAheadAfterPaint();
    bool DecodeOneAhead();

    std::array<QLabel*, 6> m_pictures{};  // ImageTask, ImageAnswerA..E
    // The number of the picture each element shows (0: none yet).
    std::array<int, 6> m_shown{};
    // Pictures the neighbouring tasks show, decoded once the screen has been drawn, so that a
    // move to the next or the previous task finds them ready. Nothing else is kept: a picture
    // that goes off the screen is let go (a task's decoded picture takes some 200 kB, and the
    // examinee may visit all twenty).
    struct DecodedPicture {
        int number = 0;
        QPixmap pixmap;
    };
    std::vector<DecodedPicture> m_ahead;
    bool m_aheadDue = false;
    // Until the test screen is prepared, the number of the picture each element is to show.
    bool m_picturesWait = true;
    std::array<int, 6> m_waiting{};
    bool m_closingDue = false;
    bool m_closingPrepared = false;
    QFont m_closingFace;
    // The closing screen's picture kept by the display, for a window of that size and activation.
    bool m_frameKept = false;
    QSize m_frameSize;
    bool m_frameActive = false;
    QTimer m_redrawFrame;
    QTimer m_warmFrame;  // shortly before the time-out
    std::unique_ptr<QObject> m_frameWatch;  // of the window's size and activation
};

}  // namespace station
