// The three screens and the About window as they are built, the selector rows, and how the
// window follows a change of its size.
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QAbstractTextDocumentLayout>
#include <QDebug>

#include <cstdlib>
#include <vector>

#include "fixture.h"
#include "station/window/fonts.h"
#include "content/content.h"

using fixture::Station;
using exam::Element;

namespace {

// Expected colours of captions and texts; ColourOf decides which colour of a widget is compared
// with them.
const QColor maroon(128, 0, 0), red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
// A default-constructed QColor is invalid, and elementsAtCreation skips the colour check for it.
const QColor noColour;  // no text of its own

// Two truths, neither of them the window's own layout table:
//  - what the examinee reads, written down once here: every caption with its face, size,
//    weight and colour, and which elements each stage shows (the tables below);
//  - the rules every screen's geometry must satisfy, checked on the live widgets at the
//    restored window's size (1026 x 741, the least the window ever has: it cannot be resized)
//    and on a 1280 x 800 screen: each element inside its parent and what the examinee reads or
//    uses inside the window, no two elements of one parent overlapping, every caption fitting
//    its element, every button and field reachable by the mouse, and the places that belong
//    together (each numbered button under the middle of its picture).
// A layout change that keeps to both needs no change here; a wrong place, size, text or font
// breaks a rule or a row.

enum class FaceOf { None, Sans, Serif, Mono };

struct Look {
    const char* name;
    const char* text;
    FaceOf face;
    int pixels;
    bool bold;
    QColor colour;  // invalid: the system's colour
};
// FaceOf::None: the system's font, not checked.

// Every element that shows a text of its own, as the window has been created.
const Look looks[] = {
    {"GroupBoxUser", "Введите имя пользователя", FaceOf::Sans, 16, false, maroon},
    {"EditUser", "", FaceOf::Sans, 16, false, black},
    {"GroupBoxPasswrd", "Введите пароль", FaceOf::Sans, 16, false, maroon},
    {"EditPassword", "", FaceOf::Sans, 16, false, black},
    {"BtnEnter", "Enter - Ввод", FaceOf::Sans, 16, false, {}},
    {"BtnExit", "Esc - Выход", FaceOf::Sans, 16, false, {}},

    {"gbTask", "  Задание  1  ", FaceOf::Sans, 16, true, maroon},
    {"gbAnswer", "  Варианты ответов  ", FaceOf::Sans, 16, true, maroon},
    {"gbAnswerNum", "Выбор ответа", FaceOf::Sans, 16, true, maroon},
    {"gbActions", "Выбор задания", FaceOf::Sans, 16, true, maroon},
    {"sbEnterTask", "Enter - Переход", FaceOf::Serif, 19, true, maroon},

    {"gbInstr", " Инструкция ", FaceOf::Sans, 19, false, maroon},
    {"mInstruction", "", FaceOf::Mono, 19, false, black},
    {"gbExampleTask", "  Варианты заданий  ", FaceOf::Sans, 16, true, maroon},
    {"GroupBox2", "  Выбор задания  ", FaceOf::Sans, 16, true, maroon},
    {"SpeedButton1", "1", FaceOf::Sans, 11, true, red},
    {"SpeedButton2", "2", FaceOf::Sans, 11, true, blue},
    {"SpeedButton3", "3", FaceOf::Sans, 11, true, black},
    {"SpeedButton4", "4", FaceOf::Sans, 11, true, black},
    {"GroupBox4", "  Варианты ответа  ", FaceOf::Sans, 16, true, maroon},
    {"GroupBox3", "  Выбор ответа  ", FaceOf::Sans, 16, true, maroon},
    {"SpeedButton6", "1", FaceOf::Sans, 11, true, red},
    {"SpeedButton7", "2", FaceOf::Sans, 11, true, black},
    {"SpeedButton8", "3", FaceOf::Sans, 11, true, black},
    {"SpeedButton9", "4", FaceOf::Sans, 11, true, black},
    {"SpeedButton10", "5", FaceOf::Sans, 11, true, black},
    {"bbTest", "F1 - Тест", FaceOf::Sans, 16, true, {}},
    {"SpeedButton11", "Enter - Переход", FaceOf::Serif, 16, true, maroon},

    // The status bar's panels, in the system's status-bar font.
    {"StatusPanel0", "Номер задачи", FaceOf::None, 0, false, {}},
    {"StatusPanel1", "Ответ", FaceOf::None, 0, false, {}},
    {"StatusPanel2", "Инструкция", FaceOf::None, 0, false, {}},

    {"WebLabel", "ORVID-Фигуры", FaceOf::Sans, 11, true, black},
    {"Label3",
     "     Методика диагностики процессов\n       пространственного мышления\n(Корвинг, раздел VII, задания 117-136)",
     FaceOf::Sans, 11, false, black},
    {"Label1", " Version 3.01", FaceOf::Sans, 11, false, black},
    {"OKButton", "OK", FaceOf::Sans, 11, false, {}},
};

// The faces installed to stand for the design's: "MS Sans Serif" and "Arial" by a sans face,
// "Times New Roman" by a serif one, "Courier New" by a monospaced one.
QString FamilyOf(FaceOf face) {
    switch (face) {
        case FaceOf::Sans: return QStringLiteral("Liberation Sans");
        case FaceOf::Serif: return QStringLiteral("Liberation Serif");
        case FaceOf::Mono: return QStringLiteral("Liberation Mono");
        case FaceOf::None: break;
    }
    return {};
}

// What each stage shows: the screen in front, the elements seen on it, those that must not be.
struct StageView {
    int stage;
    const char* front;
    std::vector<const char*> seen;
    std::vector<const char*> unseen;
};

const StageView stageViews[] = {
    {0, "PaPassword", {}, {"GroupBoxUser", "GroupBoxPasswrd", "BtnEnter", "BtnExit"}},
    {1, "PaPassword", {"GroupBoxUser", "EditUser", "GroupBoxPasswrd", "EditPassword", "BtnEnter", "BtnExit"}, {}},
    {2, "paInstr",
     {"gbInstr", "mInstruction", "paExample", "gbExampleTask", "ImageExampleTask01", "ImageExampleTask04",
      "GroupBox2", "SpeedButton1", "SpeedButton4", "GroupBox4", "ImageExampleAnswerA", "ImageExampleAnswerE",
      "GroupBox3", "SpeedButton6", "SpeedButton10", "bbTest", "SpeedButton11", "Image2"},
     {}},
    {3, "paTest",
     {"gbTask", "ImageTask", "gbAnswer", "ImageAnswerA", "ImageAnswerE", "gbAnswerNum", "AnswerButton1",
      "AnswerButton5", "gbActions", "TaskButton1", "TaskButton20", "sbEnterTask", "Image1", "StatusBar1"},
     {}},
    {4, "paInstr", {"gbInstr", "mInstruction"}, {"paExample"}},
};

QString TextOf(QWidget* w);

// The elements of a screen as the examinee meets them: named, shown, not the toolkit's own parts.
QList<QWidget*> ElementsOf(QWidget* root) {
    QList<QWidget*> elements;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !w->isVisibleTo(root)) continue;
        elements << w;
    }
    return elements;
}

QRect InWindow(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// The pixels a caption needs: the advance of its longest line; lines of its font high, or the
// ink of a one-line caption outside a group box.
QSize InkOf(const QFont& font, const QString& text, bool lineHigh) {
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(u'\n');
    int width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    const int height = lineHigh || lines.size() > 1 ? metrics.height() * int(lines.size())
                                                    : metrics.tightBoundingRect(text).height();
    return {width, height};
}

// The geometry rules, on the elements of `root` within `window`; the broken ones, one line each.
QStringList BrokenRules(QWidget* root, QWidget* window) {
    QStringList broken;
    const QList<QWidget*> elements = ElementsOf(root);
    const QRect client = window->rect();
    for (QWidget* w : elements) {
        const QString name = w->objectName();
        QWidget* parent = w->parentWidget();
        const auto breaks = [&](const QString& rule) { broken << name + QStringLiteral(": ") + rule; };
        // Inside its parent; the screens are the window, checked below.
        if (parent != root && parent != window && !parent->rect().contains(w->geometry()))
            breaks(QStringLiteral("outside %1 (%2 in %3)")
                       .arg(parent->objectName(), QDebug::toString(w->geometry()), QDebug::toString(parent->rect())));
        // What is read or used lies inside the window: every element holding no other, and the
        // caption of a group box (a box may reach past the window's edge only with its frame).
        auto* box = qobject_cast<QGroupBox*>(w);
        const bool holder = !ElementsOf(w).isEmpty();
        QRect used = InWindow(w, window);
        if (box) used.setHeight(QFontMetrics(box->font()).height());
        if ((box || !holder) && !client.contains(used))
            breaks(QStringLiteral("outside the window (%1 in %2)").arg(QDebug::toString(used), QDebug::toString(client)));
        // No two elements of one parent overlap.
        for (QWidget* other : elements)
            if (other != w && other->parentWidget() == parent && name < other->objectName() &&
                w->geometry().intersects(other->geometry()))
                breaks(QStringLiteral("overlaps %1").arg(other->objectName()));
        // The caption fits: in a group box above what the box holds, elsewhere inside the element.
        const QString text = TextOf(w);
        if (!text.isEmpty()) {
            const QSize ink = InkOf(w->font(), text, box != nullptr);
            int room = w->width();
            if (qobject_cast<QAbstractButton*>(w)) room -= 4;  // the button's bevel
            if (auto* glyph = qobject_cast<station::GlyphButton*>(w))
                room -= content::GlyphPart(content::EnterGlyph(), false).width() + glyph->Spacing();
            if (ink.width() > room) breaks(QStringLiteral("caption %1 px wide in %2 px").arg(ink.width()).arg(room));
            if (box) {
                for (QWidget* child : ElementsOf(w))
                    if (child->parentWidget() == w && child->y() < ink.height())
                        breaks(QStringLiteral("caption %1 px high over %2 at %3")
                                   .arg(ink.height()).arg(child->objectName()).arg(child->y()));
            } else if (ink.height() > w->height()) {
                breaks(QStringLiteral("caption %1 px high in %2 px").arg(ink.height()).arg(w->height()));
            }
        }
        // The mouse reaches every button and field.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) {
            const QRect place = InWindow(w, window);
            QWidget* hit = window->childAt(place.center());
            if (hit != w && !w->isAncestorOf(hit))
                breaks(QStringLiteral("covered at its middle by %1").arg(hit ? hit->objectName() : QStringLiteral("nothing")));
        }
    }
    return broken;
}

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

class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void looksAtCreation_data();
    void looksAtCreation();
    void everyCaptionIsInTheTable();
    void screensInEachStage_data();
    void screensInEachStage();
    void aboutWindowKeepsTheRules();
    void numberedButtonsStandUnderTheirPictures();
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

void ScreensTest::looksAtCreation_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(looks)); ++i) QTest::newRow(looks[i].name) << i;
}

void ScreensTest::looksAtCreation() {
    QFETCH(int, row);
    const Look& look = looks[row];
    Station s;
    QWidget* w = s.find(look.name);
    if (!w) w = s.about->findChild<QWidget*>(QString::fromLatin1(look.name));
    QVERIFY(w);
    QCOMPARE(TextOf(w), QString::fromUtf8(look.text));
    if (look.face == FaceOf::None) return;
    QCOMPARE(QFontInfo(w->font()).family(), FamilyOf(look.face));
    if (look.face == FaceOf::Mono) QVERIFY(QFontInfo(w->font()).fixedPitch());
    QCOMPARE(w->font().pixelSize(), look.pixels);
    QCOMPARE(w->font().bold(), look.bold);
    if (look.colour.isValid()) QCOMPARE(ColourOf(w), look.colour);
}

// Every element of the live windows that shows a text at creation is a row of the table.
void ScreensTest::everyCaptionIsInTheTable() {
    Station s;
    QStringList rows;
    for (const Look& look : looks) rows << QString::fromLatin1(look.name);
    QStringList captioned;
    for (QWidget* root : {static_cast<QWidget*>(s.form), static_cast<QWidget*>(s.about)})
        for (QWidget* w : root->findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && !TextOf(w).isEmpty()) captioned << w->objectName();
    QVERIFY(captioned.size() > 20);
    for (const QString& name : captioned) QVERIFY2(rows.contains(name), qPrintable(name));
}

void ScreensTest::screensInEachStage_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QSize>("size");
    for (int i = 0; i < int(std::size(stageViews)); ++i)
        for (const QSize size : {QSize(1026, 741), QSize(1280, 800)})
            QTest::addRow("stage %d, %dx%d", stageViews[i].stage, size.width(), size.height()) << i << size;
}

void ScreensTest::screensInEachStage() {
    QFETCH(int, view);
    QFETCH(QSize, size);
    const StageView& v = stageViews[view];
    Station s;
    s.reach(v.stage);
    QCOMPARE(s.exam().Stage(), v.stage);
    s.form->resize(size);
    QWidget* front = s.find(v.front);
    QCOMPARE(s.form->FrontScreen(), front);
    for (const char* name : v.seen) {
        QWidget* w = s.find(name);
        QVERIFY2(w && w->isVisible() && front->isAncestorOf(w), name);
    }
    for (const char* name : v.unseen) QVERIFY2(!s.find(name)->isVisible(), name);
    const QStringList broken = BrokenRules(front, s.form);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("\n"))));
    // The status bar's texts of the moment fit their panels.
    for (int i = 0; i < station::StatusBarWidget::PanelCount; ++i) {
        QLabel* panel = s.form->StatusBar()->Panel(i);
        QVERIFY2(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->width() - 4, qPrintable(panel->text()));
    }
    QVERIFY(s.errors.isEmpty());
}

void ScreensTest::aboutWindowKeepsTheRules() {
    Station s;
    s.form->SystemCommand(exam::AboutCommandId);
    QVERIFY(s.about->isVisible());
    const QStringList broken = BrokenRules(s.about, s.about);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("\n"))));
    QVERIFY(ElementsOf(s.about).size() >= 7);
}

// Each numbered button stands under the middle of the picture it stands for: the answer row under
// the answer pictures, the example rows under the example pictures.
void ScreensTest::numberedButtonsStandUnderTheirPictures() {
    Station s;
    s.reach(3);
    std::vector<std::pair<QWidget*, QWidget*>> pairs;
    const char* const answerPictures[] = {"ImageAnswerA", "ImageAnswerB", "ImageAnswerC", "ImageAnswerD", "ImageAnswerE"};
    const char* const exampleAnswers[] = {"ImageExampleAnswerA", "ImageExampleAnswerB", "ImageExampleAnswerC",
                                          "ImageExampleAnswerD", "ImageExampleAnswerE"};
    for (int k = 1; k <= 5; ++k) {
        pairs.emplace_back(s.find(answerPictures[k - 1]), s.answerWidget(k));
        pairs.emplace_back(s.find(exampleAnswers[k - 1]), s.find(qPrintable(QStringLiteral("SpeedButton%1").arg(k + 5))));
    }
    for (int k = 1; k <= 4; ++k)
        pairs.emplace_back(s.find(qPrintable(QStringLiteral("ImageExampleTask0%1").arg(k))),
                           s.find(qPrintable(QStringLiteral("SpeedButton%1").arg(k))));
    for (const auto& [picture, button] : pairs) {
        QVERIFY(picture && button);
        const QRect p = InWindow(picture, s.form), b = InWindow(button, s.form);
        const QString what = button->objectName() + QStringLiteral(" under ") + picture->objectName();
        QVERIFY2(b.top() > p.bottom(), qPrintable(what));
        QVERIFY2(std::abs(b.center().x() - p.center().x()) <= 5, qPrintable(what + QStringLiteral(": ") +
                                                                             QString::number(b.center().x() - p.center().x())));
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
