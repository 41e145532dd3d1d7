#include "mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "aboutbox.h"
#include "application.h"
#include "station/regional/clocks.h"
#include "content/content.h"
#include "errorbox.h"
#include "exam/examination.h"
#include "fonts.h"
#include "keys.h"
#include "screenlayout.h"
#include "signincheck.h"
#include "widgets.h"
#include "windowplatform.h"

namespace station {

TForm1::TForm1()
    : QWidget(nullptr),
      m_platform(CreateWindowPlatform([this](std::uint32_t command) { SystemCommand(command); })),
      m_menu(*this, [this](std::uint32_t command) { SystemCommand(command); }) {
    setObjectName(QStringLiteral("Form1"));
    // The desktop's window menu, like the station's own, needs Ctrl once the examinee is there.
    m_platform->GuardAboutCommand([this] { return m_exam && m_exam->Stage() != 0; });
    setWindowTitle(QString::fromUtf8(Caption));
    setWindowIcon(QPixmap::fromImage(StationIcon()));
    setFont(DesignFont(Face::MsSansSerif, 11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    resize(DesignWidth, DesignHeight);

    BuildScreens(*this);
    int k = 0;
    for (const char* name : {"paTest", "paInstr", "PaPassword"})
        m_screens[k++] = findChild<QWidget*>(QString::fromLatin1(name));
    m_statusBar = findChild<StatusBarWidget*>(QStringLiteral("StatusBar1"));
    m_memo = findChild<MemoWidget*>(QStringLiteral("mInstruction"));
    m_examples = findChild<QWidget*>(QStringLiteral("paExample"));
    m_front = m_screens[2];

    // Every key of the main window is previewed once, where it enters the window.
    winId();
    windowHandle()->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { KeepFocusInFront(now); });
}

TForm1::~TForm1() {
    // The screens are destroyed after this destructor, by QWidget's, and the focus moves among
    // them as they go: by then this is no TForm1 any more, and must not hear of it.
    disconnect(m_focusWatch);
    Detach();
}

void TForm1::Attach(exam::Examination& exam, OneShotTimer& timer, SignInCheck* signIn) {
    m_exam = &exam;
    m_timer = &timer;
    m_signIn = signIn;
    // The handlers the window definition binds, by element.
    auto bind = [this](const char* name, void (exam::Examination::*handler)()) {
        auto* button = findChild<QAbstractButton*>(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, [this, handler] { Press(handler); });
    };
    bind("BtnEnter", &exam::Examination::BtnEnterClick);
    bind("BtnExit", &exam::Examination::BtnExitClick);
    bind("bbTest", &exam::Examination::bbTestClick);
    bind("sbEnterTask", &exam::Examination::sbEnterTaskClick);
}

// The handler runs through Run (the error box, a sign-in still to be checked) and is called on
// the examination there, in a function of the window's own: GCC 12's vptr check
// (UndefinedBehaviorSanitizer) misreads the window's address inside a lambda that calls a
// member-function pointer, and reports a member access on an object that is no TForm1.
void TForm1::Press(void (exam::Examination::*handler)()) {
    if (m_exam) Run(std::bind(&TForm1::CallExam, this, handler));
}

void TForm1::CallExam(void (exam::Examination::*handler)()) {
    if (m_exam) (m_exam->*handler)();
}

void TForm1::Detach() {
    if (m_timer) m_timer->Stop();
    m_exam = nullptr;
    m_timer = nullptr;
    m_signIn = nullptr;
}

void TForm1::Run(const std::function<void()>& handler) {
    RunHandler(this, [this, &handler] {
        try {
            handler();
        } catch (const SignInPending&) {
            if (m_signIn) m_signIn->Await([this, handler] { Run(handler); });
        }
    });
}

void TForm1::SystemCommand(std::uint32_t command) {
    if (m_exam) Run([this, command] { m_exam->FormSysCommand(command); });
}

TAboutBox* TForm1::AboutBox() {
    // A child of the main window, which sets itself as its About window.
    if (!m_aboutBox) new TAboutBox(*this);
    return m_aboutBox;
}

void TForm1::AboutOk() {
    if (m_exam) Run([this] { m_exam->OKButtonClick(); });
    if (isVisible()) activateWindow();
    // The examinee's code and name come next, and the test after the instruction.
    PrepareTestScreenAfterNextPaint();
}

// --- Screens and focus ---------------------------------------------------------------------------

void TForm1::BringScreenToFront(QWidget* screen) {
    if (screen == m_screens[1]) LoadExamplePictures();
    // Once the test runs the worked examples are not seen again: they are let go, and made
    // again should an instruction with its examples come back.
    if (screen == m_screens[0]) DropExamplePictures();
    screen->raise();
    m_front = screen;
    KeepFocusInFront(focusWidget());
}

// A key reaches the element that has the focus even when a screen covers it; the space bar
// would press a button nobody sees. So the focus never stays behind the screen in front.
void TForm1::KeepFocusInFront(QWidget* focus) {
    if (focus && focus != this && isAncestorOf(focus) && m_front && !m_front->isAncestorOf(focus))
        focus->clearFocus();
}

void TForm1::EnableElement(QWidget* widget, bool enabled) {
    QWidget* focus = focusWidget();
    const bool hadFocus = focus && (focus == widget || widget->isAncestorOf(focus));
    // Qt would hand the focus of a disabled element on to the next one; the window keeps no
    // focused element instead.
    m_keepFocus = true;
    widget->setEnabled(enabled);
    m_keepFocus = false;
    if (hadFocus && !enabled) focus->clearFocus();
}

// Tab moves only among the elements of the screen in front.
bool TForm1::focusNextPrevChild(bool next) {
    if (m_keepFocus) return true;
    QWidget* start = focusWidget();
    if (!start || !isAncestorOf(start)) start = this;
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (m_front && m_front->isAncestorOf(candidate) && (candidate->focusPolicy() & Qt::TabFocus) &&
            candidate->isEnabled() && candidate->isVisibleTo(this)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate && candidate != start);
    return true;
}

// The worked examples are first seen on the instruction screen. Decoding them takes longer than
// everything else the window shows first: they are prepared with the test screen, or at the
// latest when the instruction shows.
bool TForm1::LoadExamplePicture() {
    if (m_examplesLoaded >= 9 || !ExamplesWanted()) return false;
    const int k = ++m_examplesLoaded;
    const QImage image = k <= 4 ? content::ExampleTaskPicture(k) : content::ExampleAnswerPicture(k - 4);
    const QString name = k <= 4 ? QStringLiteral("ImageExampleTask0%1").arg(k)
                                : QStringLiteral("ImageExampleAnswer") + QChar(u'A' + (k - 5));
    auto* picture = findChild<QLabel*>(name);
    picture->setPixmap(
        QPixmap::fromImage(image.scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}

void TForm1::LoadExamplePictures() {
    while (LoadExamplePicture()) {
    }
}

// Until the test screen is in front, and while the instruction keeps its examples.
bool TForm1::ExamplesWanted() const { return m_front != m_screens[0] && !m_examples->isHidden(); }

void TForm1::DropExamplePictures() {
    m_examplesLoaded = 0;
    for (QLabel* picture : m_examples->findChildren<QLabel*>()) {
        if (picture->objectName().startsWith(QLatin1String("ImageExample"))) picture->setPixmap(QPixmap());
    }
}

void TForm1::AfterFirstPaint(std::function<void()> then) {
    m_afterFirstPaint = std::move(then);
}

void TForm1::RunAfterFirstPaint() {
    removeEventFilter(this);
    if (auto then = std::exchange(m_afterFirstPaint, nullptr)) Run(then);
}

// The test screen first shows a moment after F1 and is seen from then on: what it draws the
// first time (faces opened, glyphs rendered, pictures decoded and scaled) is done beforehand,
// once the screen in front has been drawn, a piece at a time so that keys and paints pass in
// between.
void TForm1::PrepareTestScreenAfterNextPaint() {
    if (m_testScreenPrepared || m_preparationDue || !m_front) return;
    m_preparationDue = true;
    m_front->installEventFilter(this);
    m_front->update();
}

void TForm1::PrepareNextPiece() {
    QTimer::singleShot(0, this, [this] {
        Run([this] {
            if (m_testScreenPrepared) return;
            if ((m_prepareTestScreen && m_prepareTestScreen()) || LoadExamplePicture()) {
                PrepareNextPiece();
                return;
            }
            PrepareTestScreen();
        });
    });
}

void TForm1::PrepareTestScreen() {
    if (m_testScreenPrepared) return;
    m_testScreenPrepared = true;
    m_preparationDue = false;
    while (m_prepareTestScreen && m_prepareTestScreen()) {
    }
    LoadExamplePictures();
    if (m_front != m_screens[0]) RenderTestScreen();
}

// The test screen drawn off the screen, and the characters of the texts it shows only once the
// test runs (the status line's), in the status line's face.
void TForm1::RenderTestScreen() {
    QWidget* test = m_screens[0];
    const qreal ratio = test->devicePixelRatioF();
    QPixmap canvas(test->size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(palette().color(QPalette::Window));
    test->render(&canvas);
    m_statusBar->render(&canvas);
    static const QString characters = QString::fromUtf8(
        "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ "
        "абвгдеёжзийклмнопрстуфхцчшщъыьэюя АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ .,:;-()[]\"!?%/+");
    QPainter painter(&canvas);
    painter.setFont(m_statusBar->Panel(0)->font());
    painter.drawText(canvas.rect(), Qt::TextWordWrap, characters);
}

// --- Events ------------------------------------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::Paint && m_afterFirstPaint)
            // Once this paint has reached the display.
            QTimer::singleShot(0, this, [this] { RunAfterFirstPaint(); });
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Paint && m_preparationDue && watched != windowHandle()) {
        watched->removeEventFilter(this);
        m_preparationDue = false;
        // After this paint has reached the screen.
        PrepareNextPiece();
    }
    if (event->type() == QEvent::KeyPress && watched == windowHandle() && m_keysBound && m_exam) {
        const std::uint16_t key = VirtualKeyOf(*static_cast<QKeyEvent*>(event));
        Run([this, key] { m_exam->FormKeyDown(key); });
    }
    // The key always goes on to the element that has the focus.
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        // Nothing of the examination may run after it has been closed.
        if (m_timer) m_timer->Stop();
        m_keysBound = false;
        if (m_exam) Run([this] { m_exam->FormClose(); });
        if (m_aboutBox) m_aboutBox->hide();
    }
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* screen : m_screens) screen->setGeometry(rect());
    m_statusBar->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_borderFixed) {
        m_borderFixed = true;
        if (m_afterFirstPaint) {
            installEventFilter(this);
            QTimer::singleShot(1000, this, [this] { RunAfterFirstPaint(); });
        }
        // After the toolkit has told the window manager its own view of the frame.
        QTimer::singleShot(0, this, [this] { m_platform->FixMainWindowBorder(*this, QSize(DesignWidth, DesignHeight)); });
    }
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    const bool signInBlank = m_exam && m_exam->Stage() == 0;
    if (m_menu.RightClick(event->globalPos(), event->modifiers(), signInBlank)) event->accept();
}

bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (m_platform->NativeEvent(eventType, message, result)) return true;
    return QWidget::nativeEvent(eventType, message, result);
}

}  // namespace station
