// The three screens and the About window as they are built, the selector rows, and how the
// window follows a change of its size.
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QAbstractTextDocumentLayout>

#include "fixture.h"
#include "station/window/fonts.h"
#include "station/window/screenlayout.h"

using fixture::Station;
using exam::Element;

namespace {

// Expected colours of captions and texts; ColourOf decides which colour of a widget is compared
// with them.
const QColor maroon(128, 0, 0), red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
// A default-constructed QColor is invalid, and elementsAtCreation skips the colour check for it.
const QColor noColour;  // no text of its own

// One expected element. Several fields have a value that switches their check off: a negative
// width, an empty family or an invalid colour.
struct Row {
    const char* name;
    const char* parent;
    // Relative to the parent, as QWidget::pos() is. A width of -1 leaves the size unchecked, for
    // labels that size themselves to their text.
    QRect place;
    const char* text;
    const char* family;  // the face that must be drawn, "" for none
    int pixels;
    bool bold;
    QColor colour;
    // Compared with isHidden(), the widget's own flag. EditUser is therefore false here although
    // its parent GroupBoxUser is hidden and it cannot be seen.
    bool hidden;
};

const char* const sans = "Liberation Sans";
const char* const serif = "Liberation Serif";
const char* const mono = "Liberation Mono";

// The elements as the window definition gives them at creation.
const Row elementRows[] = {
    {"GroupBoxUser", "PaPassword", {303, 208, 338, 73}, "Введите имя пользователя", sans, 16, false, maroon, true},
    {"EditUser", "GroupBoxUser", {16, 28, 305, 28}, "", sans, 16, false, black, false},
    {"GroupBoxPasswrd", "PaPassword", {303, 296, 338, 73}, "Введите пароль", sans, 16, false, maroon, true},
    {"EditPassword", "GroupBoxPasswrd", {16, 28, 305, 28}, "", sans, 16, false, black, false},
    {"BtnEnter", "PaPassword", {272, 408, 145, 33}, "Enter - Ввод", sans, 16, false, black, true},
    {"BtnExit", "PaPassword", {528, 408, 145, 33}, "Esc - Выход", sans, 16, false, black, true},

    {"gbTask", "paTest", {381, 12, 280, 245}, "  Задание  1  ", sans, 16, true, maroon, false},
    {"ImageTask", "gbTask", {14, 20, 253, 213}, "", "", 0, false, noColour, false},
    {"gbAnswer", "paTest", {8, 284, 1008, 213}, "  Варианты ответов  ", sans, 16, true, maroon, false},
    {"ImageAnswerA", "gbAnswer", {8, 31, 189, 159}, "", "", 0, false, noColour, false},
    {"ImageAnswerB", "gbAnswer", {208, 31, 189, 159}, "", "", 0, false, noColour, false},
    {"ImageAnswerC", "gbAnswer", {408, 31, 189, 159}, "", "", 0, false, noColour, false},
    {"ImageAnswerD", "gbAnswer", {608, 31, 189, 159}, "", "", 0, false, noColour, false},
    {"ImageAnswerE", "gbAnswer", {808, 31, 189, 159}, "", "", 0, false, noColour, false},
    {"gbAnswerNum", "paTest", {8, 520, 1008, 75}, "Выбор ответа", sans, 16, true, maroon, false},
    {"gbActions", "paTest", {152, 608, 673, 81}, "Выбор задания", sans, 16, true, maroon, false},
    {"sbEnterTask", "paTest", {845, 666, 160, 30}, "Enter - Переход", serif, 19, true, maroon, false},
    {"Image1", "paTest", {464, 693, 48, 22}, "", "", 0, false, noColour, false},

    {"gbInstr", "paInstr", {8, 2, 1008, 297}, " Инструкция ", sans, 19, false, maroon, false},
    {"mInstruction", "gbInstr", {8, 24, 990, 265}, "", mono, 19, false, black, false},
    {"paExample", "paInstr", {0, 304, 1025, 442}, "", "", 0, false, noColour, false},
    {"gbExampleTask", "paExample", {8, 0, 867, 169}, "  Варианты заданий  ", sans, 16, true, maroon, false},
    {"ImageExampleTask01", "gbExampleTask", {60, 20, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleTask02", "gbExampleTask", {260, 20, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleTask03", "gbExampleTask", {460, 20, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleTask04", "gbExampleTask", {660, 20, 146, 140}, "", "", 0, false, noColour, false},
    {"GroupBox2", "paExample", {8, 174, 867, 43}, "  Выбор задания  ", sans, 16, true, maroon, false},
    {"SpeedButton1", "GroupBox2", {120, 20, 25, 17}, "1", sans, 11, true, red, false},
    {"SpeedButton2", "GroupBox2", {320, 20, 25, 17}, "2", sans, 11, true, blue, false},
    {"SpeedButton3", "GroupBox2", {520, 20, 25, 17}, "3", sans, 11, true, black, false},
    {"SpeedButton4", "GroupBox2", {720, 20, 25, 17}, "4", sans, 11, true, black, false},
    {"GroupBox4", "paExample", {8, 222, 867, 169}, "  Варианты ответа  ", sans, 16, true, maroon, false},
    {"ImageExampleAnswerA", "GroupBox4", {24, 19, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleAnswerB", "GroupBox4", {192, 19, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleAnswerC", "GroupBox4", {360, 19, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleAnswerD", "GroupBox4", {528, 19, 146, 140}, "", "", 0, false, noColour, false},
    {"ImageExampleAnswerE", "GroupBox4", {696, 19, 146, 140}, "", "", 0, false, noColour, false},
    {"GroupBox3", "paExample", {8, 396, 867, 43}, "  Выбор ответа  ", sans, 16, true, maroon, false},
    {"SpeedButton6", "GroupBox3", {80, 20, 25, 17}, "1", sans, 11, true, red, false},
    {"SpeedButton7", "GroupBox3", {248, 20, 25, 17}, "2", sans, 11, true, black, false},
    {"SpeedButton8", "GroupBox3", {424, 20, 25, 17}, "3", sans, 11, true, black, false},
    {"SpeedButton9", "GroupBox3", {592, 20, 25, 17}, "4", sans, 11, true, black, false},
    {"SpeedButton10", "GroupBox3", {752, 20, 25, 17}, "5", sans, 11, true, black, false},
    {"bbTest", "paExample", {893, 11, 113, 30}, "F1 - Тест", sans, 16, true, black, false},
    {"SpeedButton11", "paExample", {885, 380, 130, 26}, "Enter - Переход", serif, 16, true, maroon, false},
    {"Image2", "paExample", {918, 414, 48, 22}, "", "", 0, false, noColour, false},

    // The About window; its labels take the size of their texts.
    {"Panel2", "AboutBox", {8, 8, 281, 185}, "", "", 0, false, noColour, false},
    {"WebLabel", "Panel2", {56, 10, 185, 15}, "ORVID-Фигуры", sans, 11, true, black, false},
    {"AppIcon", "Panel2", {12, 8, 32, 32}, "", "", 0, false, noColour, false},
    {"Label3", "Panel2", {53, 28, -1, -1},
     "     Методика диагностики процессов\n       пространственного мышления\n(Корвинг, раздел VII, задания 117-136)",
     sans, 11, false, black, false},
    {"Label1", "Panel2", {13, 76, -1, -1}, " Version 3.01", sans, 11, false, black, false},
    {"Bevel1", "Panel2", {5, 120, 271, 2}, "", "", 0, false, noColour, false},
    {"OKButton", "AboutBox", {111, 196, 75, 25}, "OK", sans, 11, false, black, false},
};

// Tries one widget type after another, and a type it does not know yields an empty string. That is
// why picture elements have "" in their rows, and mInstruction too: the lines of the memo are
// compared in instructionText instead.
QString TextOf(QWidget* w) {
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* shadow = qobject_cast<station::ShadowLabel*>(w)) return shadow->Text();
    return {};
}

// Picks the palette role the widget type draws its text with: Text for edit fields, ButtonText for
// ordinary buttons, WindowText for the rest. Speed buttons keep a caption colour of their own, so
// they are asked for it before the palette is read.
QColor ColourOf(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return w->palette().color(QPalette::Text);
    if (qobject_cast<QAbstractButton*>(w)) {
        if (auto* speed = qobject_cast<station::SpeedButtonWidget*>(w)) return speed->CaptionColour();
        return w->palette().color(QPalette::ButtonText);
    }
    return w->palette().color(QPalette::WindowText);
}

}  // namespace

// Each test function, and each data row of one, builds a fresh fixture Station, so nothing pressed
// in one case reaches the next. The fixture's openSignIn, identify and reach bring it to the
// screen a test needs: reach(2) stops at the instruction, reach(3) in the running test. Widgets
// are looked up by object name, and the journal counts how often results changed.
class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void elementsAtCreation_data();
    void elementsAtCreation();
    void everyLaidOutElementIsChecked();
    void mainWindowAtCreation();
    void signInScreenIsEmptyUntilRevealed();
    void statusBarAtCreation();
    void instructionText();
    void followsTheWindowSize_data();
    void followsTheWindowSize();
    void decorativeButtonsDoNothing();
    void tabStaysOnTheScreenInFront();
    void selectorRowsAsCreated();
    void groupingByMouseClicks_data();
    void groupingByMouseClicks();
    void secondRowsLieOverTheFirst();
};

// Passes just the index of the row, so Row needs no registration as a metatype. The element's name
// becomes the data tag, and a failure therefore names the element.
void ScreensTest::elementsAtCreation_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(elementRows)); ++i) QTest::newRow(elementRows[i].name) << i;
}

void ScreensTest::elementsAtCreation() {
    QFETCH(int, row);
    const Row& r = elementRows[row];
    Station s;
    QWidget* w = s.find(r.name);
    QVERIFY(w);
    // The parent is checked before the position, because the coordinates mean nothing without it.
    QCOMPARE(w->parentWidget()->objectName(), QString::fromLatin1(r.parent));
    QCOMPARE(w->pos(), r.place.topLeft());
    if (r.place.width() >= 0) QCOMPARE(w->size(), r.place.size());
    QCOMPARE(TextOf(w), QString::fromUtf8(r.text));
    if (*r.family) {
        // QFontInfo reports the face that was really found, so a missing font replaced by another
        // one fails here, while w->font() would still repeat the requested name. Size and weight
        // are compared as requested.
        const QFontInfo drawn(w->font());
        QCOMPARE(drawn.family(), QString::fromLatin1(r.family));
        QCOMPARE(w->font().pixelSize(), r.pixels);
        QCOMPARE(w->font().bold(), r.bold);
    }
    if (r.colour.isValid()) QCOMPARE(ColourOf(w), r.colour);
    QCOMPARE(w->isHidden(), r.hidden);
}

// The window's own layout table names no element this test does not check.
void ScreensTest::everyLaidOutElementIsChecked() {
    // Guards the table above against falling behind: an element added to ScreenLayout() without a
    // row in elementRows fails here with its name.
    QStringList checked;
    for (const Row& r : elementRows) checked << QString::fromLatin1(r.name);
    for (const station::ElementRow& row : station::ScreenLayout()) {
        const QString name = QString::fromLatin1(row.name);
        // These four have no row because they are checked elsewhere: the three screens in
        // mainWindowAtCreation, the status bar in statusBarAtCreation.
        const bool screen = name == "paTest" || name == "paInstr" || name == "PaPassword" || name == "StatusBar1";
        QVERIFY2(screen || checked.contains(name), qPrintable(name));
    }
}

void ScreensTest::mainWindowAtCreation() {
    Station s;
    QCOMPARE(s.form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(s.form->windowTitle(), QString::fromUtf8("ORVID - Тест пространственного мышления \"Фигуры\""));
    QCOMPARE(QFontInfo(s.form->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(s.form->font().pixelSize(), 11);
    // The style hint holds a character code, so the asterisk is compared as an int.
    QCOMPARE(s.form->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), int('*'));
    QCOMPARE(s.exam().Stage(), 0);
    // The screens fill the window, the sign-in screen on top, and each hides what lies behind.
    for (const char* name : {"PaPassword", "paInstr", "paTest"}) {
        // The three screens are siblings of equal size stacked on one another. Without a filled
        // background, the ones behind would show through the front one.
        QCOMPARE(s.find(name)->geometry(), s.form->rect());
        QVERIFY(s.find(name)->autoFillBackground());
    }
    QCOMPARE(s.form->FrontScreen(), s.find("PaPassword"));
    // The point lies above the first group box, which starts at y 208, so the hit is the screen
    // itself and not one of its children.
    QCOMPARE(s.form->childAt(500, 100), s.find("PaPassword"));
    // The pictures of the sign-in screen are in place before the window is first shown; those of
    // the test screen (task 1, answer set A) and the worked examples wait: the first screen
    // needs none of them.
    for (const char* name : {"Image1", "Image2"}) QVERIFY2(!s.find<QLabel>(name)->pixmap().isNull(), name);
    // Lets the event loop run for a while, so that a preparation queued during construction would
    // have happened by now and would fail the checks below.
    QTest::qWait(50);
    for (const char* name : {"ImageTask", "ImageAnswerA", "ImageAnswerE", "ImageExampleTask01"})
        QVERIFY2(s.find<QLabel>(name)->pixmap().isNull(), name);
    QVERIFY(!s.form->TestScreenPrepared());
    // They are made ready once the identification shows, long before F1 can show them.
    s.openSignIn();
    // The preparation is not finished when openSignIn returns, so the test polls for it while
    // events are processed.
    QTRY_VERIFY(s.form->TestScreenPrepared());
    for (const char* name : {"ImageTask", "ImageAnswerA", "ImageAnswerE", "ImageExampleTask04", "ImageExampleAnswerE"})
        QVERIFY2(!s.find<QLabel>(name)->pixmap().isNull(), name);
    // The pictures have exactly the size of their elements in the table above, so none of them
    // needs scaling when drawn.
    QCOMPARE(s.find<QLabel>("ImageExampleAnswerE")->pixmap().size(), QSize(146, 140));
    QCOMPARE(s.find<QLabel>("ImageTask")->pixmap().size(), QSize(253, 213));
    // 7 * 60 * 1000 = 420000 ms, the 7 minutes the instruction text speaks of.
    QCOMPARE(s.port().TimerInterval(), std::int64_t(420000));  // the test's own limit
    QVERIFY(!s.timer->active);
    QVERIFY(!s.about->isVisible());
    QCOMPARE(s.about->objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(s.about->windowTitle(), QString::fromUtf8("О программе"));
    QCOMPARE(s.about->size(), QSize(298, 225));
    QVERIFY(!s.about->isModal());
}

void ScreensTest::signInScreenIsEmptyUntilRevealed() {
    Station s;
    for (QWidget* child : s.find("PaPassword")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!child->isVisible(), qPrintable(child->objectName()));
    // Command ids other than AboutCommandId must leave the About window closed.
    s.form->SystemCommand(1024);
    s.form->SystemCommand(1026);
    QVERIFY(!s.about->isVisible());
    s.form->SystemCommand(exam::AboutCommandId);
    QVERIFY(s.about->isVisible());
    // Closed through its title bar it only hides, and the sign-in stays empty.
    s.about->close();
    QVERIFY(!s.about->isVisible());
    // Closing the window is not the same as clicking its OK button: only the click leads on to the
    // sign-in, so the group boxes stay hidden and the stage stays 0.
    QVERIFY(!s.find("GroupBoxUser")->isVisible());
    QCOMPARE(s.exam().Stage(), 0);
}

void ScreensTest::statusBarAtCreation() {
    Station s;
    station::StatusBarWidget* bar = s.form->StatusBar();
    QCOMPARE(bar->objectName(), QStringLiteral("StatusBar1"));
    QCOMPARE(bar->parentWidget(), s.find("paTest"));
    // The bar sits at the bottom of the screen: 717 + 24 = 741, the design height of the window.
    QCOMPARE(bar->geometry(), QRect(0, 717, 1026, 24));
    const QStringList texts{QString::fromUtf8("Номер задачи"), QString::fromUtf8("Ответ"), QString::fromUtf8("Инструкция")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bar->PanelText(i), texts[i]);
        QCOMPARE(bar->Panel(i)->alignment(), Qt::AlignCenter);
    }
}

void ScreensTest::instructionText() {
    Station s;
    station::MemoWidget* memo = s.form->Memo();
    const QStringList lines = memo->Lines();
    QCOMPARE(lines.size(), 26);
    QCOMPARE(lines.first(), QString::fromUtf8("Вам необходимо решить 20 заданий в течение 7 минут. В каждом задании Вам будет предла-"));
    QCOMPARE(lines[4], QString::fromUtf8("Ваша задача - соединить мысленно разрозненные части  контрольной фигуры и определить"));
    QCOMPARE(lines[21], QString::fromUtf8("Помните, Вам необходимо правильно решить как можно больше заданий в течение 7 минут! "));
    // The text ends in two lines of a single space, which belong to the 26 counted above.
    QCOMPARE(lines[24], QStringLiteral(" "));
    QCOMPARE(lines[25], QStringLiteral(" "));
    QVERIFY(memo->isReadOnly());
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!memo->Centred());
    // The longest line fits the box: the hyphenation of the text holds on screen.
    QVERIFY(memo->document()->blockCount() == 26);
    // A plain text document measures its height in lines, not pixels. A single wrapped line would
    // make it 27.0, while the block count would stay at 26.
    QCOMPARE(memo->document()->documentLayout()->documentSize().height(), 26.0);  // one visual line each
    QVERIFY(!(memo->focusPolicy() & Qt::TabFocus));
    // Tab inside it stays inside it; typing changes nothing.
    s.reach(2);
    // Focus is set by hand because the memo does not accept it through Tab, as checked above.
    memo->setFocus();
    s.key(Qt::Key_Tab);
    // The cast gives both arguments of QCOMPARE the same pointer type, which the macro requires.
    QCOMPARE(s.form->focusWidget(), static_cast<QWidget*>(memo));
    s.type(QStringLiteral("abc"));
    s.key(Qt::Key_Delete);
    QCOMPARE(memo->Lines(), lines);
}

void ScreensTest::followsTheWindowSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("design size") << QSize(1026, 741);
    QTest::newRow("larger") << QSize(1280, 800);
    QTest::newRow("smaller") << QSize(800, 600);
}

void ScreensTest::followsTheWindowSize() {
    // The resize happens at stage 3 with all screens built, and the screens that are not in front
    // must follow it as well.
    QFETCH(QSize, size);
    Station s;
    s.reach(3);
    s.form->resize(size);
    QCOMPARE(s.form->size(), size);
    for (const char* name : {"PaPassword", "paInstr", "paTest"}) QCOMPARE(s.find(name)->geometry(), QRect(QPoint(), size));
    station::StatusBarWidget* bar = s.form->StatusBar();
    // The bar keeps its height of 24 and moves with the lower edge: at 1280 x 800 it starts at y
    // 776 and is 1280 wide.
    QCOMPARE(bar->geometry(), QRect(0, size.height() - 24, size.width(), 24));
    // The panels start at 0, 200 and 400 whatever the width; the last one takes up the rest.
    QCOMPARE(bar->Panel(0)->geometry().left(), 0);
    QCOMPARE(bar->Panel(1)->geometry().left(), 200);
    QCOMPARE(bar->Panel(2)->geometry().left(), 400);
    // right() is the last pixel inside, at most width - 1. At 1280 the panel must reach 1277,
    // which leaves two pixels for a frame.
    QVERIFY(bar->Panel(2)->geometry().right() >= size.width() - 3);
    // Nothing else moves or scales.
    QCOMPARE(s.find("gbTask")->geometry(), QRect(381, 12, 280, 245));
    QCOMPARE(s.find("gbActions")->geometry(), QRect(152, 608, 673, 81));
    QCOMPARE(s.find("sbEnterTask")->geometry(), QRect(845, 666, 160, 30));
    QCOMPARE(s.find("paExample")->geometry(), QRect(0, 304, 1025, 442));
    QCOMPARE(s.find("GroupBoxUser")->geometry(), QRect(303, 208, 338, 73));
    // Button 20 stands at 16 + 32 * 19 = 624, the same formula that selectorRowsAsCreated checks
    // for the whole row.
    QCOMPARE(s.taskWidget(20)->geometry(), QRect(624, 33, 28, 26));
}

void ScreensTest::decorativeButtonsDoNothing() {
    Station s;
    s.reach(2);
    // A copy, not a reference, so that the report can be compared with its earlier content after
    // the clicks.
    const auto report = *s.exam().Report();
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton6", "SpeedButton10", "SpeedButton11"}) {
        auto* button = s.find<station::SpeedButtonWidget>(name);
        QVERIFY(button);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // Press and release are sent separately, because mouseClick would leave no moment at which
        // the sunken look could be observed. Unlike the selector buttons, these come up again on
        // release.
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY2(button->Sunken(), name);  // the pressed look while the mouse holds it
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY2(!button->Sunken(), name);
    }
    QCOMPARE(s.exam().Stage(), 2);
    QCOMPARE(*s.exam().Report(), report);
    // The journal shows that no press was taken for an answer or a task change.
    QCOMPARE(s.journal.resultsChanged, 0);
    QVERIFY(s.errors.isEmpty());
}

void ScreensTest::tabStaysOnTheScreenInFront() {
    Station s;
    s.openSignIn();
    // The sign-in screen in its focus order.
    QStringList order;
    // The name is noted before each Tab, so five rounds show the four stops and the return to the
    // first. The fifth Tab then leaves the focus on EditPassword, which is why EditUser is focused
    // again before identify().
    for (int i = 0; i < 5; ++i) {
        order << s.form->focusWidget()->objectName();
        s.key(Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"EditUser", "EditPassword", "BtnEnter", "BtnExit", "EditUser"}));
    // In the test nothing behind the test screen is reached: a space bar after any number of
    // Tabs never presses the buttons of the sign-in screen.
    s.edit("EditUser")->setFocus();
    s.identify();
    s.key(Qt::Key_F1);
    QCOMPARE(s.exam().Stage(), 3);
    // This answer serves as a witness: it must still be 2 after all the Tabs and spaces.
    s.key(Qt::Key_2);
    // Twelve rounds are more than the four stops of the sign-in screen, so a leak into its focus
    // chain would come up.
    for (int i = 0; i < 12; ++i) {
        s.key(Qt::Key_Tab);
        QWidget* focus = s.form->focusWidget();
        // Having no focus widget at all is acceptable; what matters is that none lies inside the
        // sign-in screen.
        QVERIFY(!focus || !s.find("PaPassword")->isAncestorOf(focus));
        s.key(Qt::Key_Space);
    }
    QCOMPARE(s.exam().Stage(), 3);
    QVERIFY(s.form->isVisible());
    QCOMPARE(s.exam().TaskResults()[1].Answer, 2);
}

void ScreensTest::selectorRowsAsCreated() {
    Station s;
    s.reach(2);
    for (int k = 1; k <= 5; ++k) {
        station::SpeedButtonWidget* b = s.answerWidget(k);
        QCOMPARE(b->parentWidget(), s.find("gbAnswerNum"));
        // The step of 200 is that of the answer pictures in gbAnswer, so each number stands
        // beneath its picture: button 2 spans 284 to 323, picture B spans 208 to 396.
        QCOMPARE(b->geometry(), QRect(84 + 200 * (k - 1), 26, 40, 36));
        QCOMPARE(b->text(), QString::number(k));
        QCOMPARE(b->font().pixelSize(), 32);
        QVERIFY(b->font().bold());
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(!b->Sunken());
        QCOMPARE(b->CaptionColour(), black);
    }
    for (int k = 1; k <= 20; ++k) {
        station::SpeedButtonWidget* b = s.taskWidget(k);
        QCOMPARE(b->parentWidget(), s.find("gbActions"));
        // The last button starts at 624 and ends within the group box, which is 673 wide.
        QCOMPARE(b->geometry(), QRect(16 + 32 * (k - 1), 33, 28, 26));
        QCOMPARE(b->text(), QString::number(k));
        QCOMPARE(b->font().pixelSize(), 21);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // Task 1 is on screen from the start, so its button is down and blue before any click,
        // while no answer button is.
        QCOMPARE(b->Sunken(), k == 1);
        QCOMPARE(b->CaptionColour(), k == 1 ? blue : black);
        // Two digits fit the button.
        QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 4);
    }
}

// A row of clicks in the test, from task 1 without an answer; each step "a<k>" or "t<k>" clicks
// answer or task button k, "a<k>-out" presses it and lets go outside.
void ScreensTest::groupingByMouseClicks_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("pressedAnswer");  // 0: none
    QTest::addColumn<int>("pressedTask");
    QTest::addColumn<int>("currentTask");
    // Counts completed clicks, including those that leave the selection as it was.
    QTest::addColumn<int>("handlerRuns");
    QTest::newRow("released answer") << QStringList{"a3"} << 3 << 1 << 1 << 1;
    // Answer buttons behave like a group that cannot be emptied: a second click on 3 leaves it
    // down but still runs the handler, and a click on 5 releases 3.
    QTest::newRow("pressed answer stays pressed") << QStringList{"a3", "a3"} << 3 << 1 << 1 << 2;
    QTest::newRow("another answer") << QStringList{"a3", "a5"} << 5 << 1 << 1 << 2;
    QTest::newRow("released task") << QStringList{"t9"} << 0 << 9 << 9 << 1;
    // Task buttons differ: a click on the one that is down releases it, so no button is down while
    // the current task stays 1. That is why pressedTask and currentTask are separate columns.
    QTest::newRow("pressed task is released") << QStringList{"t1"} << 0 << 0 << 1 << 1;
    // Answer 2 is shown again on the return to task 1, though the unanswered task 9 in between had
    // no answer button down.
    QTest::newRow("back to an answered task") << QStringList{"a2", "t9", "t1"} << 2 << 1 << 1 << 3;
    QTest::newRow("released twice") << QStringList{"t9", "t9"} << 0 << 0 << 9 << 2;
    // Letting go outside the button cancels the click, so the handler never runs and the starting
    // state remains.
    QTest::newRow("let go outside") << QStringList{"a4-out", "t7-out"} << 0 << 1 << 1 << 0;
}

void ScreensTest::groupingByMouseClicks() {
    QFETCH(QStringList, clicks);
    QFETCH(int, pressedAnswer);
    QFETCH(int, pressedTask);
    QFETCH(int, currentTask);
    QFETCH(int, handlerRuns);
    Station s;
    s.reach(3);
    for (const QString& click : clicks) {
        // For "a4-out", mid(1) gives "4-out" and the part before the dash is 4; "t9" has no dash
        // and gives 9.
        const int k = click.mid(1).split('-').first().toInt();
        station::SpeedButtonWidget* b = click.startsWith('a') ? s.answerWidget(k) : s.taskWidget(k);
        if (click.endsWith("-out")) {
            QTest::mousePress(b, Qt::LeftButton);
            QVERIFY(b->Sunken());
            // The position is relative to the button, so (-20, -20) lies beyond its upper left
            // corner.
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-20, -20));
        } else {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    // Every button of the row is compared, not just the expected one, so a second one left down is
    // noticed. Since k starts at 1, an expected 0 means that none is down.
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(s.answerWidget(k)->Sunken(), k == pressedAnswer);
        QCOMPARE(s.answerWidget(k)->CaptionColour(), k == pressedAnswer ? red : black);
    }
    for (int k = 1; k <= 20; ++k) QCOMPARE(s.taskWidget(k)->Sunken(), k == pressedTask);
    QCOMPARE(s.exam().CurrentTask(), currentTask);
    QCOMPARE(s.journal.resultsChanged, handlerRuns);
    QVERIFY(s.errors.isEmpty());
}

void ScreensTest::secondRowsLieOverTheFirst() {
    Station s;
    s.reach(2);
    // Kept to tell the old row from the new one, and still usable at the end because the old
    // buttons stay children of their group box.
    station::SpeedButtonWidget* firstAnswer = s.answerWidget(1);
    // OK again on the instruction: a new identification with new rows.
    s.form->SystemCommand(exam::AboutCommandId);
    s.about->OkButton()->click();
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(s.exam().Stage(), 2);
    // The earlier rows are not removed: 2 * 5 answer buttons and 2 * 20 task buttons.
    QCOMPARE(s.find("gbAnswerNum")->findChildren<station::SpeedButtonWidget*>().size(), 10);
    QCOMPARE(s.find("gbActions")->findChildren<station::SpeedButtonWidget*>().size(), 40);
    QVERIFY(s.answerWidget(1) != firstAnswer);
    // The mouse reaches the newest button.
    QCOMPARE(s.find("gbAnswerNum")->childAt(s.answerWidget(1)->geometry().center()), s.answerWidget(1));
    s.key(Qt::Key_F1);
    QTest::mouseClick(s.answerWidget(1), Qt::LeftButton);
    QCOMPARE(s.exam().TaskResults()[1].Answer, 1);
    // The click went to the new button alone; the one beneath it has not changed.
    QVERIFY(!firstAnswer->Sunken());
}

STATION_TEST_MAIN(ScreensTest)
#include "station_screens_test.moc"
