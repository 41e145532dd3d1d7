#include "mainform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include "aboutbox.h"
#include "clocks.h"
#include "content/content.h"
#include "errorbox.h"
#include "fonts.h"
#include "instruction.h"
#include "keys.h"
#include "widgets.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace station {

using exam::Element;

namespace {

const QColor MaroonColour(128, 0, 0);
const QColor RedColour(255, 0, 0);
const QColor BlueColour(0, 0, 255);
const QColor BlackColour(0, 0, 0);
constexpr int StatusBarHeight = 24;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QWidget* MakeScreen(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setAutoFillBackground(true);
    return panel;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, QRect place, const char* title,
                        const QFont& font, const QColor& colour) {
    auto* box = Place(new QGroupBox(Text(title), parent), name, place.x(), place.y(), place.width(),
                      place.height());
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, colour);
    box->setPalette(palette);
    return box;
}

QLabel* MakePicture(QWidget* parent, const char* name, QRect place) {
    auto* picture = Place(new QLabel(parent), name, place.x(), place.y(), place.width(), place.height());
    picture->setScaledContents(true);
    picture->setAlignment(Qt::AlignCenter);
    return picture;
}

// A picture at its own size: the element takes the size of the picture.
QLabel* MakeOwnSizePicture(QWidget* parent, const char* name, QPoint at, const QImage& image) {
    auto* picture = Place(new QLabel(parent), name, at.x(), at.y(), image.width(), image.height());
    picture->setPixmap(QPixmap::fromImage(image));
    return picture;
}

SpeedButtonWidget* MakeDecorativeButton(QWidget* parent, const char* name, QRect place,
                                        const QString& caption, const QFont& font,
                                        const QColor& colour) {
    auto* button = Place(new SpeedButtonWidget(parent), name, place.x(), place.y(), place.width(),
                         place.height());
    button->setText(caption);
    button->setFont(font);
    SetTextColour(button, colour);
    return button;
}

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

TForm1::TForm1(FormOptions options) : QWidget(nullptr) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Text("ORVID - Тест пространственного мышления \"Фигуры\""));
    setWindowIcon(QPixmap::fromImage(content::MainIcon()));
    setFont(DesignFont(Face::MsSansSerif, 11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    resize(DesignWidth, DesignHeight);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(600000);
    connect(m_timer, &QTimer::timeout, this, [this] { Run([this] { m_exam->TimerTimer(); }); });

    // The order of creation stacks the screens: the sign-in screen lies on top.
    BuildTestScreen();
    BuildInstructionScreen();
    BuildSignInScreen();
    for (Element screen : {Element::paTest, Element::paInstr, Element::PaPassword})
        Widget(screen)->setGeometry(rect());
    m_front = Widget(Element::PaPassword);

    // Every key of the main window is previewed once, where it enters the window.
    winId();
    windowHandle()->installEventFilter(this);

    m_workstation = options.workstation ? std::move(options.workstation) : CreateWorkstation(*this);
    exam::IntervalClock* clock = options.clock;
    if (!clock) clock = (m_ownClock = std::make_unique<SteadyClock>()).get();
    exam::WallClock* wallClock = options.wallClock;
    if (!wallClock) wallClock = (m_ownWallClock = std::make_unique<SystemWallClock>()).get();
    const exam::RegionalSettings* regional = options.regional;
    if (!regional) regional = (m_ownRegional = std::make_unique<LocaleSettings>()).get();
    exam::SignInPolicy* signIn = options.signIn;
    if (!signIn) signIn = (m_ownSignIn = std::make_unique<exam::BuiltInSignIn>()).get();

    m_exam = std::make_unique<exam::Examination>(
        exam::ExamPorts{*this, *m_workstation, *clock, *wallClock, *regional, *signIn, options.journal});
    m_exam->Selectors().SetListener(this);
    Run([this] { m_exam->FormCreate(); });
    Widget(Element::PaPassword)->installEventFilter(this);
}

TForm1::~TForm1() {
    m_timer->stop();
    m_exam->Selectors().SetListener(nullptr);
    // The selector widgets draw the examination's buttons: they go first.
    for (auto& [button, widget] : m_selectorWidgets) delete widget;
    m_selectorWidgets.clear();
}

void TForm1::Register(Element element, QWidget* widget) {
    m_elements[static_cast<std::size_t>(element)] = widget;
}

QWidget* TForm1::Widget(Element element) const {
    QWidget* widget = m_elements[static_cast<std::size_t>(element)];
    if (!widget) throw exam::ToolkitError(std::string("No element ") + exam::ElementName(element));
    return widget;
}

QWidget* TForm1::ElementWidget(Element element) const {
    if (element == Element::AboutBox) return m_aboutBox;
    return m_elements[static_cast<std::size_t>(element)];
}

QLineEdit* TForm1::Edit(Element element) const {
    auto* edit = qobject_cast<QLineEdit*>(Widget(element));
    if (!edit) throw exam::ToolkitError(std::string(exam::ElementName(element)) + " is no edit field");
    return edit;
}

SpeedButtonWidget* TForm1::SelectorWidget(const exam::SpeedButton* button) const {
    auto it = m_selectorWidgets.find(button);
    return it == m_selectorWidgets.end() ? nullptr : it->second;
}

void TForm1::Run(const std::function<void()>& handler) { RunHandler(this, handler); }

// --- The three screens -----------------------------------------------------------------------

void TForm1::BuildSignInScreen() {
    QWidget* screen = MakeScreen(this, "PaPassword");
    Register(Element::PaPassword, screen);
    const QFont font = DesignFont(Face::MsSansSerif, 16);

    auto makeField = [&](const char* boxName, Element boxElement, int top, const char* caption,
                         const char* editName, Element editElement) {
        QGroupBox* box = MakeGroupBox(screen, boxName, {303, top, 338, 73}, caption, font, MaroonColour);
        auto* edit = Place(new QLineEdit(box), editName, 16, 28, 305, 28);
        edit->setFont(font);
        SetTextColour(edit, BlackColour);
        box->hide();
        Register(boxElement, box);
        Register(editElement, edit);
        return edit;
    };
    makeField("GroupBoxUser", Element::GroupBoxUser, 208, "Введите имя пользователя", "EditUser",
              Element::EditUser);
    QLineEdit* password = makeField("GroupBoxPasswrd", Element::GroupBoxPasswrd, 296, "Введите пароль",
                                    "EditPassword", Element::EditPassword);
    password->setEchoMode(QLineEdit::Password);

    auto makeButton = [&](const char* name, Element element, int left, const char* caption,
                          const QImage& glyph, int spacing, void (exam::Examination::*handler)()) {
        auto* button = Place(new GlyphButton(screen, content::GlyphPart(glyph, false), content::GlyphPart(glyph, true), spacing),
                             name, left, 408, 145, 33);
        button->setText(Text(caption));
        button->setFont(font);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, handler] { Run([this, handler] { ((*m_exam).*handler)(); }); });
        Register(element, button);
    };
    makeButton("BtnEnter", Element::BtnEnter, 272, "Enter - Ввод", content::EnterGlyph(), 12,
               &exam::Examination::BtnEnterClick);
    makeButton("BtnExit", Element::BtnExit, 528, "Esc - Выход", content::ExitGlyph(), 8,
               &exam::Examination::BtnExitClick);
}

void TForm1::BuildTestScreen() {
    QWidget* screen = MakeScreen(this, "paTest");
    Register(Element::paTest, screen);
    const QFont boxFont = DesignFont(Face::Arial, 16, true);

    QGroupBox* task = MakeGroupBox(screen, "gbTask", {381, 12, 280, 245}, "  Задание  1  ", boxFont, MaroonColour);
    Register(Element::gbTask, task);
    m_pictures[0] = MakePicture(task, "ImageTask", {14, 20, 253, 213});

    QGroupBox* answers = MakeGroupBox(screen, "gbAnswer", {8, 284, 1008, 213}, "  Варианты ответов  ", boxFont, MaroonColour);
    const char* answerNames[] = {"ImageAnswerA", "ImageAnswerB", "ImageAnswerC", "ImageAnswerD", "ImageAnswerE"};
    for (int k = 0; k < 5; ++k)
        m_pictures[static_cast<std::size_t>(k + 1)] = MakePicture(answers, answerNames[k], {8 + 200 * k, 31, 189, 159});

    Register(Element::gbAnswerNum,
             MakeGroupBox(screen, "gbAnswerNum", {8, 520, 1008, 75}, "Выбор ответа", boxFont, MaroonColour));
    Register(Element::gbActions,
             MakeGroupBox(screen, "gbActions", {152, 608, 673, 81}, "Выбор задания", boxFont, MaroonColour));

    SpeedButtonWidget* enterTask = MakeDecorativeButton(screen, "sbEnterTask", {845, 666, 160, 30}, Text("Enter - Переход"),
                                                        DesignFont(Face::TimesNewRoman, 19, true), MaroonColour);
    connect(enterTask, &QAbstractButton::clicked, this, [this] { Run([this] { m_exam->sbEnterTaskClick(); }); });

    MakeOwnSizePicture(screen, "Image1", {464, 693}, content::ArrowKeysPicture());

    m_statusBar = new StatusBarWidget(screen);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setFont(DesignFont(Face::MsSansSerif, 12));
    m_statusBar->SetPanelText(0, Text("Номер задачи"));
    m_statusBar->SetPanelText(1, Text("Ответ"));
    m_statusBar->SetPanelText(2, Text("Инструкция"));
    m_statusBar->setGeometry(0, DesignHeight - StatusBarHeight, DesignWidth, StatusBarHeight);
}

void TForm1::BuildInstructionScreen() {
    QWidget* screen = MakeScreen(this, "paInstr");
    Register(Element::paInstr, screen);
    const QFont boxFont = DesignFont(Face::Arial, 16, true);

    QGroupBox* instruction = MakeGroupBox(screen, "gbInstr", {8, 2, 1008, 297}, " Инструкция ",
                                          DesignFont(Face::Arial, 19), MaroonColour);
    Register(Element::gbInstr, instruction);
    m_memo = Place(new MemoWidget(instruction), "mInstruction", 8, 24, 990, 265);
    m_memo->setFont(DesignFont(Face::CourierNew, 19));
    SetTextColour(m_memo, palette().color(QPalette::WindowText));
    QPalette memoPalette = m_memo->palette();
    memoPalette.setColor(QPalette::Base, Qt::white);
    m_memo->setPalette(memoPalette);
    // Reachable by the mouse only: the focus order skips it.
    m_memo->setFocusPolicy(Qt::ClickFocus);
    m_memo->SetLines(InstructionLines());
    Register(Element::mInstruction, m_memo);

    auto* examples = Place(new QWidget(screen), "paExample", 0, 304, 1025, 442);
    Register(Element::paExample, examples);

    QGroupBox* exampleTasks = MakeGroupBox(examples, "gbExampleTask", {8, 0, 867, 169}, "  Варианты заданий  ", boxFont, MaroonColour);
    for (int k = 1; k <= 4; ++k) {
        const QByteArray name = "ImageExampleTask0" + QByteArray::number(k);
        m_examplePictures[static_cast<std::size_t>(k - 1)] =
            MakePicture(exampleTasks, name.constData(), {60 + 200 * (k - 1), 20, 146, 140});
    }

    const QFont numberFont = DesignFont(Face::MsSansSerif, 11, true);
    QGroupBox* taskChoice = MakeGroupBox(examples, "GroupBox2", {8, 174, 867, 43}, "  Выбор задания  ", boxFont, MaroonColour);
    const QColor taskColours[] = {RedColour, BlueColour, BlackColour, BlackColour};
    for (int k = 1; k <= 4; ++k) {
        const QByteArray name = "SpeedButton" + QByteArray::number(k);
        MakeDecorativeButton(taskChoice, name.constData(), {120 + 200 * (k - 1), 20, 25, 17},
                             QString::number(k), numberFont, taskColours[k - 1]);
    }

    QGroupBox* exampleAnswers = MakeGroupBox(examples, "GroupBox4", {8, 222, 867, 169}, "  Варианты ответа  ", boxFont, MaroonColour);
    const int answerLefts[] = {24, 192, 360, 528, 696};
    const char* answerNames[] = {"ImageExampleAnswerA", "ImageExampleAnswerB", "ImageExampleAnswerC",
                                 "ImageExampleAnswerD", "ImageExampleAnswerE"};
    for (int k = 1; k <= 5; ++k)
        m_examplePictures[static_cast<std::size_t>(k + 3)] =
            MakePicture(exampleAnswers, answerNames[k - 1], {answerLefts[k - 1], 19, 146, 140});

    QGroupBox* answerChoice = MakeGroupBox(examples, "GroupBox3", {8, 396, 867, 43}, "  Выбор ответа  ", boxFont, MaroonColour);
    const int buttonLefts[] = {80, 248, 424, 592, 752};
    for (int k = 1; k <= 5; ++k) {
        const QByteArray name = "SpeedButton" + QByteArray::number(k + 5);
        MakeDecorativeButton(answerChoice, name.constData(), {buttonLefts[k - 1], 20, 25, 17},
                             QString::number(k), numberFont, k == 1 ? RedColour : BlackColour);
    }

    auto* test = Place(new QPushButton(Text("F1 - Тест"), examples), "bbTest", 893, 11, 113, 30);
    test->setFont(DesignFont(Face::MsSansSerif, 16, true));
    connect(test, &QPushButton::clicked, this, [this] { Run([this] { m_exam->bbTestClick(); }); });
    Register(Element::bbTest, test);

    MakeDecorativeButton(examples, "SpeedButton11", {885, 380, 130, 26}, Text("Enter - Переход"),
                         DesignFont(Face::TimesNewRoman, 16, true), MaroonColour);
    MakeOwnSizePicture(examples, "Image2", {918, 414}, content::ArrowKeysPicture());
}

// --- Events ------------------------------------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Once the first frame is painted, the worked examples are decoded in the idle time after it.
    if (event->type() == QEvent::Paint && watched == m_elements[static_cast<std::size_t>(Element::PaPassword)] &&
        !m_examplesLoaded) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { Run([this] { LoadExamplePictures(); }); });
    }
    if (event->type() == QEvent::KeyPress && watched == windowHandle() && m_keysBound) {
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
        m_timer->stop();
        m_keysBound = false;
        Run([this] { m_exam->FormClose(); });
        if (m_aboutBox) m_aboutBox->hide();
    }
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (Element screen : {Element::paTest, Element::paInstr, Element::PaPassword})
        Widget(screen)->setGeometry(rect());
    m_statusBar->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
}

// Tab moves only among the elements of the screen in front: an element behind it could be
// reached by Tab and pressed by the space bar without the examinee seeing it.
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

#ifdef Q_OS_WIN
bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND) SystemCommand(static_cast<std::uint32_t>(msg->wParam));
    // Every system command, the About command included, then gets the default handling.
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

void TForm1::SystemCommand(std::uint32_t command) {
    Run([this, command] { m_exam->FormSysCommand(command); });
}

void TForm1::AboutOk() {
    Run([this] { m_exam->OKButtonClick(); });
    if (isVisible()) activateWindow();
}

// --- exam::Window --------------------------------------------------------------------------------

// The worked examples are first seen on the instruction screen; decoding them takes longer than
// everything else the window shows first, so they come after the first frame.
void TForm1::LoadExamplePictures() {
    if (m_examplesLoaded) return;
    m_examplesLoaded = true;
    for (int k = 1; k <= 9; ++k) {
        const QImage image = k <= 4 ? content::ExampleTaskPicture(k) : content::ExampleAnswerPicture(k - 4);
        QLabel* picture = m_examplePictures[static_cast<std::size_t>(k - 1)];
        picture->setPixmap(QPixmap::fromImage(
            image.scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
}

void TForm1::BringToFront(Element screen) {
    if (screen == Element::paInstr) LoadExamplePictures();
    QWidget* panel = Widget(screen);
    panel->raise();
    m_front = panel;
}

void TForm1::SetVisible(Element element, bool visible) {
    if (element == Element::AboutBox) {
        if (m_aboutBox) m_aboutBox->setVisible(visible);
        return;
    }
    Widget(element)->setVisible(visible);
}

void TForm1::SetEnabled(Element element, bool enabled) {
    QWidget* widget = Widget(element);
    QWidget* focus = focusWidget();
    const bool hadFocus = focus && (focus == widget || widget->isAncestorOf(focus));
    // Qt would hand the focus of a disabled element on to the next one, which may lie behind
    // the screen in front; the window keeps no focused element instead.
    m_keepFocus = true;
    widget->setEnabled(enabled);
    m_keepFocus = false;
    if (hadFocus && !enabled) focus->clearFocus();
}

void TForm1::SetFocus(Element element) {
    QWidget* widget = Widget(element);
    if (!widget->isEnabled() || !widget->isVisibleTo(this))
        throw exam::ToolkitError(exam::CannotFocusError);
    widget->setFocus(Qt::OtherFocusReason);
}

std::string TForm1::EditText(Element edit) const { return Edit(edit)->text().toStdString(); }

void TForm1::SetEditText(Element edit, const std::string& text) {
    Edit(edit)->setText(QString::fromStdString(text));
}

void TForm1::SetPasswordMasking(Element edit, bool masked) {
    Edit(edit)->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TForm1::SetCaption(Element element, const std::string& caption) {
    QWidget* widget = Widget(element);
    const QString text = QString::fromStdString(caption);
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else
        widget->setWindowTitle(text);
}

void TForm1::SetStatusText(int panel, const std::string& text) {
    if (panel < 0 || panel >= StatusBarWidget::PanelCount)
        throw exam::ToolkitError("List index out of bounds (" + std::to_string(panel) + ")");
    m_statusBar->SetPanelText(panel, QString::fromStdString(text));
}

void TForm1::ClearMemo(Element memo) {
    if (Widget(memo) == m_memo) m_memo->ClearLines();
}

void TForm1::AddMemoLine(Element memo, const std::string& line) {
    if (Widget(memo) == m_memo) m_memo->AddLine(QString::fromStdString(line));
}

void TForm1::SetMemoFont(Element memo, const exam::MemoFont& font) {
    if (Widget(memo) != m_memo) return;
    QFont f = m_memo->font();
    f.setPixelSize(PixelsOfPoints(font.pointSize));
    f.setBold(font.bold);
    m_memo->setFont(f);
    SetTextColour(m_memo, QColor(font.colour.r, font.colour.g, font.colour.b));
    m_memo->SetCentred(font.centred);
}

void TForm1::UnbindKeyHandler() { m_keysBound = false; }

void TForm1::LoadPicture(int number) {
    // The built-in pictures never change: each is decoded once and then shown from memory.
    // A number without a picture, or damaged data, throws and changes nothing.
    const bool cacheable = number >= 0 && number < static_cast<int>(m_decoded.size());
    DecodedPicture uncached;
    DecodedPicture& decoded = cacheable ? m_decoded[static_cast<std::size_t>(number)] : uncached;
    if (decoded.pixmap.isNull()) {
        content::LoadedPicture picture = content::LoadPicture(number);
        decoded = {PictureIndex(picture.slot), QPixmap::fromImage(std::move(picture.image))};
    }
    if (decoded.element >= 0) m_pictures[static_cast<std::size_t>(decoded.element)]->setPixmap(decoded.pixmap);
}

void TForm1::SetTimerInterval(std::uint32_t ms) {
    const auto interval = m_testTimeLimit ? m_testTimeLimit->count() : static_cast<long long>(ms);
    m_timer->setInterval(static_cast<int>(std::min<long long>(interval, std::numeric_limits<int>::max())));
}

void TForm1::StartTimer() {
    if (!m_timer->isActive()) m_timer->start();
}

void TForm1::StopTimer() { m_timer->stop(); }

void TForm1::CloseMainWindow() { close(); }

void TForm1::UseTimeLimitForTests(std::chrono::milliseconds limit) {
    m_testTimeLimit = limit;
    if (!m_timer->isActive()) m_timer->setInterval(static_cast<int>(limit.count()));
}

// --- WorkstationHost ---------------------------------------------------------------------------

std::uintptr_t TForm1::NativeWindowHandle() { return static_cast<std::uintptr_t>(winId()); }

void TForm1::AddWindowMenuCommand(std::uint32_t id, const std::string& text) {
    if (!actions().isEmpty()) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        addAction(separator);
    }
    auto* command = new QAction(QString::fromStdString(text), this);
    command->setObjectName(QStringLiteral("WindowMenuCommand%1").arg(id));
    connect(command, &QAction::triggered, this, [this, id] { SystemCommand(id); });
    addAction(command);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// --- Selector buttons --------------------------------------------------------------------------

void TForm1::ButtonCreated(exam::SpeedButton& button) {
    const exam::SelectorButtonLook& look = button.Look();
    QWidget* parent = Widget(look.parent);
    auto* widget = new SpeedButtonWidget(parent, &button);
    const QString caption = QString::fromStdString(look.caption);
    widget->setObjectName((look.parent == Element::gbAnswerNum ? QStringLiteral("AnswerButton")
                                                               : QStringLiteral("TaskButton")) + caption);
    widget->setText(caption);
    widget->setFont(DesignFont(Face::System, PixelsOfPoints(look.fontPointSize), true));
    widget->setGeometry(look.left, look.top, look.width, look.height);
    connect(widget, &QAbstractButton::clicked, this, [this, &button] { Run([&button] { button.Click(); }); });
    // A newer row lies over an earlier one and takes the clicks.
    widget->show();
    widget->raise();
    m_selectorWidgets[&button] = widget;
}

void TForm1::ButtonChanged(exam::SpeedButton& button) {
    if (SpeedButtonWidget* widget = SelectorWidget(&button)) widget->update();
}

}  // namespace station
