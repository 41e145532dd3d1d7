#include "formport.h"

#include <QGroupBox>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <limits>
#include <memory>
#include <utility>

#include "aboutbox.h"
#include "station/regional/clocks.h"
#include "content/content.h"
#include "exam/constants.h"
#include "exam/examination.h"
#include "fonts.h"
#include "mainform.h"
#include "screenlayout.h"
#include "widgets.h"
#include "windowplatform.h"

namespace station {

using exam::Element;

namespace {

// The memo's face in the examination's font.
QFont MemoFontOf(QFont face, const exam::MemoFont& font) {
    face.setPixelSize(PixelsOfPoints(font.pointSize));
    face.setBold(font.bold);
    return face;
}

void ApplyMemoFont(MemoWidget& memo, const exam::MemoFont& font) {
    memo.setFont(MemoFontOf(memo.font(), font));
    SetTextColour(&memo, QColor(font.colour.r, font.colour.g, font.colour.b));
    memo.SetCentred(font.centred);
}

// The instruction screen as the time-out leaves it, drawn on a copy of its elements that is never
// shown: a child of the window, so that it has the window's faces, colours and style.
QImage DrawClosingScreen(QWidget& form) {
    using exam::Examination;
    std::unique_ptr<QWidget> screen(BuildRow(LayoutRow("paInstr"), &form));
    auto* box = static_cast<QGroupBox*>(BuildRow(LayoutRow("gbInstr"), screen.get()));
    auto* memo = static_cast<MemoWidget*>(BuildRow(LayoutRow("mInstruction"), box));
    box->setTitle(QString::fromUtf8(Examination::ClosingCaption));
    memo->ClearLines();
    ApplyMemoFont(*memo, Examination::ClosingFont);
    for (const char* line : Examination::ClosingLines) memo->AddLine(QString::fromUtf8(line));
    const qreal ratio = form.devicePixelRatioF();
    QImage frame(form.size() * ratio, QImage::Format_RGB32);
    frame.setDevicePixelRatio(ratio);
    screen->render(&frame);
    return frame;
}

// A picture drawn for a window of another size or another activation would not be its screen.
class FrameWatch final : public QObject {
public:
    FrameWatch(QWidget& form, std::function<void()> changed) : m_changed(std::move(changed)) {
        form.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ActivationChange) m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

// Runs once, after the widget's next paint has been done.
class AfterPaint final : public QObject {
public:
    AfterPaint(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

int PictureIndex(content::PictureSlot slot) {
    switch (slot) {
        case content::PictureSlot::Task: return 0;
        case content::PictureSlot::AnswerA: return 1;
        case content::PictureSlot::AnswerB: return 2;
        case content::PictureSlot::AnswerC: return 3;
        case content::PictureSlot::AnswerD: return 4;
        case content::PictureSlot::AnswerE: return 5;
        default: return -1;
    }
}

}  // namespace

FormPort::FormPort(TForm1& form, OneShotTimer& timer, exam::IntervalClock& clock,
                   std::optional<std::chrono::milliseconds> limit)
    : m_form(form), m_timer(timer), m_clock(clock), m_limit(limit) {
    for (std::size_t k = 0; k < m_elements.size(); ++k) {
        const auto element = static_cast<Element>(k);
        if (element != Element::AboutBox)
            m_elements[k] = form.findChild<QWidget*>(QString::fromLatin1(exam::ElementName(element)));
    }
    const char* pictures[] = {"ImageTask", "ImageAnswerA", "ImageAnswerB", "ImageAnswerC", "ImageAnswerD", "ImageAnswerE"};
    for (std::size_t k = 0; k < m_pictures.size(); ++k)
        m_pictures[k] = form.findChild<QLabel*>(QString::fromLatin1(pictures[k]));
    form.SetTestScreenPreparation([this] { return ShowWaitingPicture(); });
    m_warmFrame.setSingleShot(true);
    m_warmFrame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_warmFrame, &QTimer::timeout, [this] {
        if (m_frameKept) m_form.Platform().WarmKeptFrame(m_form);
    });
}

FormPort::~FormPort() { m_form.SetTestScreenPreparation(nullptr); }

QWidget* FormPort::ElementWidget(Element element) const {
    if (element == Element::AboutBox) return m_form.AboutBox();
    return m_elements[static_cast<std::size_t>(element)];
}

QWidget* FormPort::Widget(Element element) const {
    QWidget* widget = ElementWidget(element);
    if (!widget) throw exam::ToolkitError(std::string("No element ") + exam::ElementName(element));
    return widget;
}

QLineEdit* FormPort::Edit(Element element) const {
    auto* edit = qobject_cast<QLineEdit*>(Widget(element));
    if (!edit) throw exam::ToolkitError(std::string(exam::ElementName(element)) + " is no edit field");
    return edit;
}

void FormPort::BringToFront(Element screen) {
    if (screen == Element::paTest) ShowWaitingPictures();
    m_form.BringScreenToFront(Widget(screen));
    if (screen == Element::paTest && !m_closingPrepared && !m_closingDue) {
        m_closingDue = true;
        new AfterPaint(Widget(screen), [this] { PrepareClosingScreen(); });
    }
}

// The closing screen shows at the time-out, in a face the station has not shown before: its face
// is opened and its glyphs rendered off the screen once the test screen has been drawn, so that
// the time-out's first paint finds them ready. The face is kept for the closing screen.
void FormPort::PrepareClosingScreen() {
    m_closingDue = false;
    if (m_closingPrepared) return;
    m_closingPrepared = true;
    MemoWidget* memo = m_form.Memo();
    m_closingFace = MemoFontOf(memo->font(), exam::Examination::ClosingFont);
    QString text;
    for (const char* line : exam::Examination::ClosingLines) text += QString::fromUtf8(line) + QLatin1Char('\n');
    QPixmap canvas(memo->viewport()->size().expandedTo(QSize(1, 1)) * memo->devicePixelRatioF());
    canvas.setDevicePixelRatio(memo->devicePixelRatioF());
    canvas.fill(memo->palette().color(QPalette::Base));
    QPainter painter(&canvas);
    painter.setFont(m_closingFace);
    painter.drawText(QRect(QPoint(0, 0), memo->viewport()->size()), Qt::TextWordWrap | Qt::AlignHCenter, text);
    painter.end();
    KeepClosingFrame();
    // Drawn again for the window's new size or activation, once it has settled.
    m_redrawFrame.setSingleShot(true);
    m_redrawFrame.setInterval(300);
    QObject::connect(&m_redrawFrame, &QTimer::timeout, [this] {
        if (m_exam && m_exam->Stage() == exam::StageTesting) KeepClosingFrame();
    });
    m_frameWatch = std::make_unique<FrameWatch>(m_form, [this] {
        m_frameKept = false;
        m_redrawFrame.start();
    });
}

// The closing screen drawn whole and kept by the display, where the platform can keep it: at the
// time-out one copy there shows it, before the steps that record the end and before the window's
// own paint, which draws the same screen from the elements a moment later.
void FormPort::KeepClosingFrame() {
    m_frameKept = m_form.Platform().KeepFrame(m_form, DrawClosingScreen(m_form));
    m_frameSize = m_form.size();
    m_frameActive = m_form.isActiveWindow();
}

void FormPort::TimeUp() {
    if (m_exam && m_exam->Stage() == exam::StageTesting) ShowClosingFrame();
}

void FormPort::ShowClosingFrame() {
    if (!std::exchange(m_frameKept, false)) return;
    m_redrawFrame.stop();
    if (m_form.size() == m_frameSize && m_form.isActiveWindow() == m_frameActive)
        m_form.Platform().ShowKeptFrame(m_form);
    // The display's copy is no longer needed once the window has painted the screen itself.
    QTimer::singleShot(1000, &m_form, [platform = &m_form.Platform()] { platform->DropKeptFrame(); });
}

void FormPort::SetVisible(Element element, bool visible) {
    // An About window not yet made is hidden without being made.
    if (element == Element::AboutBox && !visible && !m_form.HasAboutBox()) return;
    Widget(element)->setVisible(visible);
}

void FormPort::SetEnabled(Element element, bool enabled) { m_form.EnableElement(Widget(element), enabled); }

void FormPort::SetFocus(Element element) {
    QWidget* widget = Widget(element);
    if (!widget->isEnabled() || !widget->isVisibleTo(&m_form)) throw exam::ToolkitError(exam::CannotFocusError);
    // An element behind the screen in front counts as shown, but it does not take the keys:
    // the window then keeps no focused element.
    if (m_form.FrontScreen() && !m_form.FrontScreen()->isAncestorOf(widget)) {
        if (QWidget* focus = m_form.focusWidget()) focus->clearFocus();
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
}

std::string FormPort::EditText(Element edit) const { return Edit(edit)->text().toStdString(); }

void FormPort::SetEditText(Element edit, const std::string& text) { Edit(edit)->setText(QString::fromStdString(text)); }

void FormPort::SetPasswordMasking(Element edit, bool masked) {
    Edit(edit)->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void FormPort::SetCaption(Element element, const std::string& caption) {
    QWidget* widget = Widget(element);
    const QString text = QString::fromStdString(caption);
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else
        widget->setWindowTitle(text);
}

void FormPort::SetStatusText(int panel, const std::string& text) {
    if (panel < 0 || panel >= StatusBarWidget::PanelCount)
        throw exam::ToolkitError("List index out of bounds (" + std::to_string(panel) + ")");
    m_form.StatusBar()->SetPanelText(panel, QString::fromStdString(text));
}

void FormPort::ClearMemo(Element memo) {
    if (Widget(memo) == m_form.Memo()) m_form.Memo()->ClearLines();
}

void FormPort::AddMemoLine(Element memo, const std::string& line) {
    if (Widget(memo) == m_form.Memo()) m_form.Memo()->AddLine(QString::fromStdString(line));
}

void FormPort::SetMemoFont(Element memo, const exam::MemoFont& font) {
    MemoWidget* widget = m_form.Memo();
    if (Widget(memo) != widget) return;
    ApplyMemoFont(*widget, font);
}

void FormPort::UnbindKeyHandler() { m_form.UnbindKeys(); }

void FormPort::LoadPicture(int number) {
    // The pictures set before the first screen belong to the test screen, seen only much
    // later: they are decoded once the station has shown itself.
    const int element = PictureIndex(content::SlotOfPicture(number));
    if (m_picturesWait && element >= 0) {
        m_waiting[static_cast<std::size_t>(element)] = number;
        return;
    }
    // The built-in pictures never change: one already in its place stays as it is (the answers
    // of a task are those of its neighbour).
    if (element >= 0 && m_shown[static_cast<std::size_t>(element)] == number) return;
    // Decoded ahead, or now. A number without a picture, or damaged data, throws and changes
    // nothing.
    QPixmap pixmap;
    const auto ahead = std::find_if(m_ahead.begin(), m_ahead.end(),
                                    [number](const DecodedPicture& p) { return p.number == number; });
    if (ahead != m_ahead.end())
        pixmap = ahead->pixmap;
    else
        pixmap = QPixmap::fromImage(content::LoadPicture(number).image);
    if (element < 0) return;
    m_pictures[static_cast<std::size_t>(element)]->setPixmap(pixmap);
    m_shown[static_cast<std::size_t>(element)] = number;
    if (element == PictureIndex(content::PictureSlot::Task)) DecodeAheadAfterPaint();
}

// The pictures of the tasks before and after the one shown that are not on the screen already,
// one at a time between the window's events, once the screen has been drawn.
void FormPort::DecodeAheadAfterPaint() {
    if (m_aheadDue) return;
    m_aheadDue = true;
    new AfterPaint(m_pictures[0], [this] { m_form.Run([this] { DecodeOneAhead(); }); });
}

bool FormPort::DecodeOneAhead() {
    m_aheadDue = false;
    const int task = m_shown[static_cast<std::size_t>(PictureIndex(content::PictureSlot::Task))];
    std::vector<int> wanted;
    for (const int neighbour : {task + 1, task - 1}) {
        if (neighbour < 1 || neighbour > exam::TaskCount) continue;
        wanted.push_back(neighbour);
        for (const int answer : exam::AnswerSetOf(neighbour)) wanted.push_back(answer);
    }
    // What is on the screen needs no copy; what no neighbour shows goes.
    std::erase_if(wanted, [this](int n) { return std::find(m_shown.begin(), m_shown.end(), n) != m_shown.end(); });
    std::erase_if(m_ahead, [&wanted](const DecodedPicture& p) {
        return std::find(wanted.begin(), wanted.end(), p.number) == wanted.end();
    });
    for (const int number : wanted) {
        const bool ready = std::any_of(m_ahead.begin(), m_ahead.end(), [number](const DecodedPicture& p) { return p.number == number; });
        if (ready) continue;
        m_ahead.push_back({number, QPixmap::fromImage(content::LoadPicture(number).image)});
        // The next one in a later turn, so that a key pressed meanwhile is not kept waiting.
        m_aheadDue = true;
        QTimer::singleShot(0, &m_form, [this] { m_form.Run([this] { DecodeOneAhead(); }); });
        return true;
    }
    return false;
}

bool FormPort::ShowWaitingPicture() {
    for (int& number : m_waiting) {
        if (number == 0) continue;
        const int waiting = std::exchange(number, 0);
        const bool wait = std::exchange(m_picturesWait, false);
        LoadPicture(waiting);
        m_picturesWait = wait;
        return true;
    }
    m_picturesWait = false;
    return false;
}

void FormPort::ShowWaitingPictures() {
    while (ShowWaitingPicture()) {
    }
}

void FormPort::SetTimerInterval(std::uint32_t ms) {
    m_interval = m_limit ? static_cast<std::int64_t>(m_limit->count()) : static_cast<std::int64_t>(ms);
}

void FormPort::StartTimer() {
    if (m_timer.IsActive()) return;
    // The test's time counts from the mark taken when it started, not from the moment the
    // timer could be set going after the rest of the start's steps: the time is up at the tick
    // of the clock that reads the mark plus the test's time, so the end's own mark, taken on that
    // clock, is that reading.
    const std::int64_t ns =
        m_exam ? std::max<std::int64_t>(0, m_clock.NanosecondsUntil(m_exam->MarkMs() + m_interval)) : m_interval * 1000000;
    m_timer.StartNs(ns);
    // A second before the time-out the display's memory for the closing picture is read once.
    const std::int64_t warmMs = ns / 1000000 - 1000;
    if (warmMs > 0) m_warmFrame.start(static_cast<int>(std::min<std::int64_t>(warmMs, std::numeric_limits<int>::max())));
}

void FormPort::StopTimer() {
    m_timer.Stop();
    m_warmFrame.stop();
}

void FormPort::CloseMainWindow() { m_form.close(); }

}  // namespace station
