// One examination driven as the operator and the examinee drive it: real key events at the main
// window, the About command, clicks; and what bad input does to it.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <atomic>

#include "exam/constants.h"
#include "fixture.h"

using fixture::Station;
using exam::Element;

class RoadTest : public QObject {
    Q_OBJECT
private slots:
    void wholeExamination();
    void aboutOkDuringTestShowsFocusErrorAndRestarts();
    void keysOfTheTest_data();
    void keysOfTheTest();
    void keysOfSignInAndInstruction_data();
    void keysOfSignInAndInstruction();
    void closingInEveryStage_data();
    void closingInEveryStage();
    void closingMainWindowClosesAboutWindow();
    void autoRepeatedKeysKeepAnswers();
    void hugeAndUnusualTextInFields();
    void eachKeyReachesTheExaminationOnce();
    void spaceNeverActsBehindTheScreen_data();
    void spaceNeverActsBehindTheScreen();
    void startOfTheTestBeforeIdentificationIsAnError();
    void rightClickOpensTheWindowMenu_data();
    void rightClickOpensTheWindowMenu();
    void signInWaitsForItsCheck();
    void signInCheckedOffTheWindowThread();
    void clickedEnterAndEscButtonsRunTheirHandlers();
};

void RoadTest::wholeExamination() {
    Station s;
    const std::vector<std::string> startUp{"PlayCue ID_start", "SetKeyboardLayout 00000409", "AddAboutCommand", "HideTaskbar"};
    QCOMPARE(s.workstation->calls, startUp);
    QCOMPARE(s.form->FrontScreen(), s.find("PaPassword"));

    // The About command, as a window-menu command of the window.
    s.form->Menu().AddWindowMenuCommand(exam::AboutCommandId, "О программе");
    auto* command = s.form->findChild<QAction*>(QStringLiteral("WindowMenuCommand1025"));
    QVERIFY(command);
    QCOMPARE(command->text(), QString::fromUtf8("О программе"));
    command->trigger();
    QVERIFY(s.about->isVisible());
    QCOMPARE(s.exam().Stage(), 0);

    // Enter in the About window presses its OK: the sign-in (both fields empty) is accepted.
    QTest::keyClick(s.about->windowHandle(), Qt::Key_Return);
    QVERIFY(!s.about->isVisible());
    QCOMPARE(s.exam().Stage(), 1);
    for (const char* name : {"GroupBoxUser", "GroupBoxPasswrd", "BtnEnter", "BtnExit"})
        QVERIFY2(s.find(name)->isVisible(), name);
    QCOMPARE(s.form->focusWidget(), s.edit("EditUser"));
    QCOMPARE(s.find<QGroupBox>("GroupBoxUser")->title(), QString::fromUtf8("Введите код обследуемого"));
    QCOMPARE(s.find<QGroupBox>("GroupBoxPasswrd")->title(), QString::fromUtf8("Введите Фамилию И.О. обследуемого"));
    QCOMPARE(s.edit("EditPassword")->echoMode(), QLineEdit::Normal);
    QCOMPARE(s.workstation->calls.back(), std::string("SetKeyboardLayout 00000419"));

    // Identification: code, Tab, name, Enter.
    s.identify(QString::fromUtf8("Ж-12"), QString::fromUtf8("Сидорова А.Б."));
    QCOMPARE(s.exam().Stage(), 2);
    QCOMPARE(s.form->FrontScreen(), s.find("paInstr"));
    QCOMPARE(s.workstation->calls.back(), std::string("MovePointer 1000,120"));
    QCOMPARE(s.edit("EditUser")->text(), QString::fromUtf8("Ж-12"));
    QCOMPARE(s.edit("EditPassword")->text(), QString::fromUtf8("Сидорова А.Б."));

    // Enter and Esc do nothing on the instruction; F1 starts the test.
    s.key(Qt::Key_Return);
    s.key(Qt::Key_Escape);
    QCOMPARE(s.exam().Stage(), 2);
    QVERIFY(s.form->isVisible());
    s.clock.now = 6000;
    s.key(Qt::Key_F1);
    QCOMPARE(s.exam().Stage(), 3);
    QCOMPARE(s.form->FrontScreen(), s.find("paTest"));
    QVERIFY(s.timer->active);
    QCOMPARE(s.timer->startedWith, 420000);
    QCOMPARE(s.status(0), QString::fromUtf8("1-я задача из 20"));
    QCOMPARE(s.status(2), QString::fromUtf8("Для выбора ответа используйте клавиши либо кнопки панели [Выбор ответа]"));
    QVERIFY(!s.edit("EditUser")->isEnabled());

    // Answers and moves.
    s.key(Qt::Key_2);
    QCOMPARE(s.exam().TaskResults()[1].Answer, 2);
    QCOMPARE(s.status(1), QString::fromUtf8("Ответ: 2"));
    QVERIFY(s.answerWidget(2)->Sunken());
    QCOMPARE(s.answerWidget(2)->CaptionColour(), QColor(255, 0, 0));
    QCOMPARE(s.taskWidget(1)->CaptionColour(), QColor(255, 0, 0));

    s.clock.now = 7500;
    s.key(Qt::Key_Right);
    QCOMPARE(s.exam().CurrentTask(), 2);
    QCOMPARE(s.find<QGroupBox>("gbTask")->title(), QString::fromUtf8("  Задание 2  "));
    QVERIFY(s.taskWidget(2)->Sunken());
    QVERIFY(!s.taskWidget(1)->Sunken());
    QCOMPARE(s.taskWidget(2)->CaptionColour(), QColor(0, 0, 255));
    s.key(Qt::Key_3);
    s.key(Qt::Key_4);
    QCOMPARE(s.exam().TaskResults()[2].Answer, 4);
    QVERIFY(!s.answerWidget(3)->Sunken());
    QCOMPARE(s.answerWidget(3)->CaptionColour(), QColor(0, 0, 0));

    s.clock.now = 9500;
    s.key(Qt::Key_Left);
    QCOMPARE(s.exam().CurrentTask(), 1);
    QVERIFY(s.answerWidget(2)->Sunken());
    // A keypad digit is no answer key.
    s.key(Qt::Key_1, Qt::KeypadModifier);
    QCOMPARE(s.exam().TaskResults()[1].Answer, 2);

    // The time-out ends the test on the closing screen.
    s.clock.now = 12000;
    s.timer->Fire();
    QCOMPARE(s.exam().Stage(), 4);
    QCOMPARE(s.form->FrontScreen(), s.find("paInstr"));
    QVERIFY(s.find("paExample")->isHidden());
    QVERIFY(!s.form->KeysBound());
    QCOMPARE(s.find<QGroupBox>("gbInstr")->title(), QString::fromUtf8("Инструкция."));
    QCOMPARE(s.form->Memo()->Lines(),
             QStringList({"", QString::fromUtf8("Тест закончен. Спасибо за работу."), "",
                          QString::fromUtf8("Спокойно сидите в кресле, пока не получите новых инструкций от психолога."), "",
                          QString::fromUtf8("Внимание! Просьба не разговаривать и не вертеться.")}));
    QVERIFY(s.form->Memo()->Centred());
    QCOMPARE(s.form->Memo()->font().pixelSize(), 32);
    QVERIFY(s.form->Memo()->font().bold());
    QCOMPARE(s.form->Memo()->palette().color(QPalette::Text), QColor(0, 0, 255));
    QCOMPARE(s.workstation->calls.back(), std::string("PlayCue ID_Finish"));

    QCOMPARE(s.exam().TaskResults()[1].Seconds, 4.0);  // 1.5 s, then 2.5 s up to the time-out
    QCOMPARE(s.exam().TaskResults()[2].Seconds, 2.0);
    QCOMPARE(s.journal.finished, 1);
    QCOMPARE(s.journal.score.Answered, 2);
    QCOMPARE(s.journal.score.Correct, 2);  // the key gives 2 for task 1 and 4 for task 2
    QVERIFY(s.exam().Report().has_value());
    QCOMPARE(s.exam().Report()->size(), std::size_t(32));

    // No key does anything any more.
    const exam::TaskTable before = s.exam().TaskResults();
    for (Qt::Key k : {Qt::Key_1, Qt::Key_Right, Qt::Key_Return, Qt::Key_F1, Qt::Key_Escape}) s.key(k);
    QCOMPARE(s.exam().TaskResults(), before);
    QCOMPARE(s.exam().Stage(), 4);
    QVERIFY(s.form->isVisible());
    QVERIFY(s.errors.isEmpty());
}

void RoadTest::aboutOkDuringTestShowsFocusErrorAndRestarts() {
    Station s;
    s.reach(3);
    s.key(Qt::Key_3);
    s.form->SystemCommand(exam::AboutCommandId);
    QVERIFY(s.about->isVisible());
    s.about->OkButton()->click();
    QCOMPARE(s.errors, QStringList{QStringLiteral("Cannot focus a disabled or invisible window.")});
    // Everything before the failing focus stays done: a new instruction stage.
    QVERIFY(!s.about->isVisible());
    QCOMPARE(s.exam().Stage(), 2);
    QCOMPARE(s.form->FrontScreen(), s.find("paInstr"));
    QCOMPARE(s.exam().TaskResults()[1].Answer, exam::NoAnswer);
    QCOMPARE(s.exam().Report()->size(), std::size_t(4 + 1 + 4));  // two headers, one instruction line
    // The application goes on: F1 starts the test again.
    s.key(Qt::Key_F1);
    QCOMPARE(s.exam().Stage(), 3);
    QCOMPARE(s.exam().CurrentTask(), 1);
}

// In the test, by key: which answer task 1 then has and which task is on screen.
void RoadTest::keysOfTheTest_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("task");
    const int none = Qt::NoModifier;
    QTest::newRow("digit 1") << int(Qt::Key_1) << none << 1 << 1;
    QTest::newRow("digit 5") << int(Qt::Key_5) << none << 5 << 1;
    QTest::newRow("shift+1 as Qt sends it") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("shift+4 as Qt sends it") << int(Qt::Key_Dollar) << int(Qt::ShiftModifier) << 4 << 1;
    QTest::newRow("ctrl+3") << int(Qt::Key_3) << int(Qt::ControlModifier) << 3 << 1;
    QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << -1 << 1;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << -1 << 1;
    QTest::newRow("keypad 1, NumLock off") << int(Qt::Key_End) << int(Qt::KeypadModifier) << -1 << 1;
    QTest::newRow("digit 6") << int(Qt::Key_6) << none << -1 << 1;
    QTest::newRow("digit 0") << int(Qt::Key_0) << none << -1 << 1;
    QTest::newRow("enter") << int(Qt::Key_Return) << none << -1 << 2;
    QTest::newRow("shift+enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << -1 << 2;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << -1 << 2;
    QTest::newRow("right") << int(Qt::Key_Right) << none << -1 << 2;
    QTest::newRow("left wraps to 20") << int(Qt::Key_Left) << none << -1 << 20;
    QTest::newRow("up") << int(Qt::Key_Up) << none << -1 << 1;
    QTest::newRow("down") << int(Qt::Key_Down) << none << -1 << 1;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << -1 << 1;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << -1 << 1;
    QTest::newRow("space") << int(Qt::Key_Space) << none << -1 << 1;
}

void RoadTest::keysOfTheTest() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(int, task);
    Station s;
    s.reach(3);
    s.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(s.exam().Stage(), 3);
    QVERIFY(s.form->isVisible());
    QCOMPARE(s.exam().TaskResults()[1].Answer, answer);
    QCOMPARE(s.exam().CurrentTask(), task);
    QVERIFY(s.errors.isEmpty());
}

void RoadTest::keysOfSignInAndInstruction_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("stageAfter");
    QTest::addColumn<bool>("open");
    QTest::newRow("Esc on the blank sign-in closes") << 0 << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Enter on the blank sign-in does nothing") << 0 << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("F1 on the sign-in does nothing") << 0 << int(Qt::Key_F1) << 0 << true;
    QTest::newRow("Esc in identification closes") << 1 << int(Qt::Key_Escape) << 1 << false;
    QTest::newRow("Enter with empty fields stays") << 1 << int(Qt::Key_Return) << 1 << true;
    QTest::newRow("F1 in identification does nothing") << 1 << int(Qt::Key_F1) << 1 << true;
    QTest::newRow("Esc on the instruction does nothing") << 2 << int(Qt::Key_Escape) << 2 << true;
    QTest::newRow("F1 on the instruction starts") << 2 << int(Qt::Key_F1) << 3 << true;
    QTest::newRow("Esc in the test does nothing") << 3 << int(Qt::Key_Escape) << 3 << true;
}

void RoadTest::keysOfSignInAndInstruction() {
    QFETCH(int, stage);
    QFETCH(int, key);
    QFETCH(int, stageAfter);
    QFETCH(bool, open);
    Station s;
    s.reach(stage);
    s.key(Qt::Key(key));
    QCOMPARE(s.exam().Stage(), stageAfter);
    QCOMPARE(s.form->isVisible(), open);
    QCOMPARE(s.exam().Report().has_value(), open);
    QVERIFY(s.errors.isEmpty());
}

void RoadTest::closingInEveryStage_data() {
    QTest::addColumn<int>("stage");
    for (int stage = 0; stage <= 4; ++stage) QTest::newRow(qPrintable(QString::number(stage))) << stage;
}

void RoadTest::closingInEveryStage() {
    QFETCH(int, stage);
    Station s;
    s.reach(stage);
    const exam::TaskTable results = s.exam().TaskResults();
    // The window's own close command (close button, Alt+F4, window menu) arrives as a close.
    QVERIFY(s.form->close());
    QVERIFY(!s.form->isVisible());
    QCOMPARE(s.workstation->calls.back(), std::string("ShowTaskbar"));
    QVERIFY(!s.exam().Report().has_value());
    QVERIFY(!s.timer->active);
    QCOMPARE(s.journal.abandoned, stage == 2 || stage == 3 ? 1 : 0);
    // A second close changes nothing, and no time-out can come any more.
    QVERIFY(s.form->close());
    QVERIFY(!s.timer->active);
    QCOMPARE(std::count(s.workstation->calls.begin(), s.workstation->calls.end(), "ShowTaskbar"), 1);
    QCOMPARE(s.exam().Stage(), stage);
    QCOMPARE(s.exam().TaskResults(), results);
    QVERIFY(s.errors.isEmpty());
}

void RoadTest::closingMainWindowClosesAboutWindow() {
    Station s;
    s.form->SystemCommand(exam::AboutCommandId);
    QVERIFY(s.about->isVisible());
    s.form->close();
    QVERIFY(!s.about->isVisible());
    QVERIFY(!s.form->isVisible());
    QCOMPARE(s.workstation->calls.back(), std::string("ShowTaskbar"));
}

void RoadTest::autoRepeatedKeysKeepAnswers() {
    Station s;
    s.reach(3);
    s.key(Qt::Key_4);
    // Right held down: one press, then 44 repeats.
    for (int i = 0; i < 45; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::sendEvent(s.window(), &press);
    }
    QCOMPARE(s.exam().CurrentTask(), 6);  // 45 steps from task 1, round the 20 tasks
    for (int i = 0; i < 30; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"), i > 0);
        QCoreApplication::sendEvent(s.window(), &press);
    }
    QCOMPARE(s.exam().TaskResults()[1].Answer, 4);
    QCOMPARE(s.exam().TaskResults()[6].Answer, 2);
    for (int k = 2; k <= 20; ++k)
        if (k != 6) QCOMPARE(s.exam().TaskResults()[k].Answer, exam::NoAnswer);
    QVERIFY(s.errors.isEmpty());
}

void RoadTest::hugeAndUnusualTextInFields() {
    Station s;
    s.openSignIn();
    // A megabyte pasted into the code field.
    const QString huge(1 << 20, QLatin1Char('x'));
    QApplication::clipboard()->setText(huge);
    s.key(Qt::Key_V, Qt::ControlModifier);
    const QString code = s.edit("EditUser")->text();
    QVERIFY(!code.isEmpty());
    QVERIFY(huge.startsWith(code));
    s.key(Qt::Key_Tab);
    const QString name = QString::fromUtf8("Ёжикова-𝔘 Ä.\u200F\u05D0 😀 ́");
    s.type(name);
    QCOMPARE(s.edit("EditPassword")->text(), name);
    s.key(Qt::Key_Return);
    QCOMPARE(s.exam().Stage(), 2);
    const auto& report = *s.exam().Report();
    const std::string all = [&] {
        std::string joined;
        for (const auto& line : report) joined += line + "\n";
        return joined;
    }();
    QVERIFY(all.find(name.toStdString()) != std::string::npos);
    QVERIFY(all.find(code.left(1000).toStdString()) != std::string::npos);
    QVERIFY(s.errors.isEmpty());
}

// Counts the keys that reach the examination through a journal-free probe: the stage machine
// in the test steps one task per Right key, however deep the focused element lies.
void RoadTest::eachKeyReachesTheExaminationOnce() {
    Station s;
    s.reach(3);
    // Give the focus to an element deep inside the window: the key passes it and its parents.
    s.form->Memo()->setFocus();
    s.key(Qt::Key_Right);
    QCOMPARE(s.exam().CurrentTask(), 2);
    s.key(Qt::Key_Right);
    QCOMPARE(s.exam().CurrentTask(), 3);
}

// Real keys and clicks along a road; after each step no element behind the screen in front
// holds the focus, so the space bar presses nothing hidden. Steps: "space", "tab", "enter",
// "about" (the About command), "main" (back to the main window), "ok", "type" (code, Tab,
// name), "click enter" (the mouse on "Enter - Ввод"), "f1".
void RoadTest::spaceNeverActsBehindTheScreen_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("stage");
    QTest::newRow("space at start") << QStringList{"space", "space"} << 0;
    QTest::newRow("tab and space at start") << QStringList{"tab", "space", "tab", "tab", "space"} << 0;
    QTest::newRow("enter and space at start") << QStringList{"enter", "space"} << 0;
    QTest::newRow("space with the About window open") << QStringList{"about", "main", "space", "tab", "space"} << 0;
    QTest::newRow("clicked Enter, space on the instruction")
        << QStringList{"ok", "type", "click enter", "space", "space"} << 2;
    // The F1 button lies on the instruction screen itself: Tab reaches it and the space bar
    // presses it, as a click would.
    QTest::newRow("Tab to the F1 button on the instruction")
        << QStringList{"ok", "type", "click enter", "tab", "space"} << 3;
    QTest::newRow("clicked Enter, space in the test")
        << QStringList{"ok", "type", "click enter", "f1", "space", "space", "tab", "space"} << 3;
    QTest::newRow("Tab to Enter and space, space in the test")
        << QStringList{"ok", "type", "tab", "space", "space", "f1", "space"} << 3;
}

void RoadTest::spaceNeverActsBehindTheScreen() {
    QFETCH(QStringList, steps);
    QFETCH(int, stage);
    Station s;
    for (const QString& step : steps) {
        if (step == "space") s.key(Qt::Key_Space);
        if (step == "tab") s.key(Qt::Key_Tab);
        if (step == "enter") s.key(Qt::Key_Return);
        if (step == "about") s.form->SystemCommand(exam::AboutCommandId);
        if (step == "main") s.form->activateWindow();
        if (step == "ok") s.about->OkButton()->click();
        if (step == "type") {
            s.type(QStringLiteral("B-2"));
            s.key(Qt::Key_Tab);
            s.type(QStringLiteral("Name"));
        }
        if (step == "click enter") QTest::mouseClick(s.find("BtnEnter"), Qt::LeftButton);
        if (step == "f1") s.key(Qt::Key_F1);
        QWidget* focus = s.form->focusWidget();
        QVERIFY2(!focus || s.form->FrontScreen()->isAncestorOf(focus),
                 qPrintable(step + " left the focus on " + (focus ? focus->objectName() : QString())));
    }
    QCOMPARE(s.exam().Stage(), stage);
    QVERIFY(s.form->isVisible());
    QCOMPARE(s.journal.abandoned, 0);
    QVERIFY(s.errors.isEmpty());
}

// The start of the test reached before the selector rows exist stops at the missing button with
// the usual error box; the station goes on.
void RoadTest::startOfTheTestBeforeIdentificationIsAnError() {
    Station s;
    s.find<QPushButton>("bbTest")->click();
    QCOMPARE(s.errors, QStringList{QStringLiteral("TaskButtons[1] does not exist.")});
    QCOMPARE(s.exam().Stage(), 0);
    s.reach(3);
    QCOMPARE(s.exam().Stage(), 3);
}

void RoadTest::rightClickOpensTheWindowMenu_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("blank sign-in screen") << 0 << none << true;
    QTest::newRow("identification") << 1 << none << false;
    QTest::newRow("instruction") << 2 << none << false;
    QTest::newRow("test") << 3 << none << false;
    QTest::newRow("closing screen") << 4 << none << false;
    QTest::newRow("test, Ctrl held") << 3 << ctrl << true;
    QTest::newRow("closing screen, Ctrl held") << 4 << ctrl << true;
    QTest::newRow("test, Shift held") << 3 << int(Qt::ShiftModifier) << false;
}

void RoadTest::rightClickOpensTheWindowMenu() {
    QFETCH(int, stage);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    Station s;
    // Where the window manager owns the window menu, the backend puts the command here.
    s.form->Menu().AddWindowMenuCommand(exam::AboutCommandId, "О программе");
    s.reach(stage);
    QTest::mouseClick(s.window(), Qt::RightButton, Qt::KeyboardModifiers(modifiers), QPoint(500, 650));
    QMenu& menu = s.form->Menu().Menu();
    QCOMPARE(menu.isVisible(), opens);
    if (opens) {
        menu.actions().constFirst()->trigger();
        menu.hide();
        QVERIFY(s.about->isVisible());
    }
    QCOMPARE(s.exam().Stage(), stage);
}

// The check of the operator's password runs away from the window's thread. Meanwhile a busy
// cursor shows, and keys typed wait: they arrive, in order, after the sign-in has done its steps.
void RoadTest::signInWaitsForItsCheck() {
    exam::BuiltInSignIn configured("operator", "secret");
    std::function<bool()> work;
    std::function<void(bool)> done;
    Station s(&configured, [&](std::function<bool()> w, std::function<void(bool)> d) {
        work = std::move(w);
        done = std::move(d);
    });
    s.openSignIn();
    QVERIFY(work);
    QVERIFY(!s.about->isVisible());
    QVERIFY(s.find("GroupBoxUser")->isVisible());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    s.type(QStringLiteral("op"));
    QCOMPARE(s.edit("EditUser")->text(), QString());
    done(work());
    QVERIFY(!QGuiApplication::overrideCursor());
    // Refused (both fields empty), the password emptied, then the focus in the user field,
    // then the typed keys.
    QCOMPARE(s.exam().Stage(), 0);
    QCOMPARE(s.form->focusWidget(), s.edit("EditUser"));
    QCOMPARE(s.edit("EditUser")->text(), QStringLiteral("op"));
    s.type(QStringLiteral("erator"));
    s.key(Qt::Key_Tab);
    s.type(QStringLiteral("secret"));
    work = nullptr;
    s.key(Qt::Key_Return);
    QVERIFY(work);
    QCOMPARE(s.exam().Stage(), 0);
    done(work());
    QCOMPARE(s.exam().Stage(), 1);
    QCOMPARE(s.form->focusWidget(), s.edit("EditUser"));
    QVERIFY(s.errors.isEmpty());
}

void RoadTest::signInCheckedOffTheWindowThread() {
    class ThreadNoting final : public exam::SignInPolicy {
    public:
        bool Accepts(const std::string& user, const std::string& password) override {
            offWindowThread = QThread::currentThread() != qApp->thread();
            return user.empty() && password.empty();
        }
        std::atomic<bool> offWindowThread{false};
    } policy;
    Station s(&policy, station::SignInCheck::ThreadRunner());
    s.openSignIn();
    QTRY_COMPARE(s.exam().Stage(), 1);
    QVERIFY(policy.offWindowThread);
    QCOMPARE(s.form->focusWidget(), s.edit("EditUser"));
}

// "Enter - Переход" and "Esc - Выход" clicked with the mouse run their handlers through the
// window's binding: a binding lost fails here (the examination's tests call the handlers).
void RoadTest::clickedEnterAndEscButtonsRunTheirHandlers() {
    {
        Station s;
        s.reach(3);
        QCOMPARE(s.exam().CurrentTask(), 1);
        auto* enter = s.find<QAbstractButton>("sbEnterTask");
        QCOMPARE(enter->text(), QString::fromUtf8("Enter - Переход"));
        QTest::mouseClick(enter, Qt::LeftButton);
        QCOMPARE(s.exam().CurrentTask(), 2);
        QTest::mouseClick(enter, Qt::LeftButton);
        QCOMPARE(s.exam().CurrentTask(), 3);
        QVERIFY(s.errors.isEmpty());
    }
    {
        Station s;
        s.reach(1);
        auto* exit = s.find<QAbstractButton>("BtnExit");
        QCOMPARE(exit->text(), QString::fromUtf8("Esc - Выход"));
        QVERIFY(exit->isVisible());
        QTest::mouseClick(exit, Qt::LeftButton);
        QVERIFY(!s.form->isVisible());
        QVERIFY(s.errors.isEmpty());
    }
}

STATION_TEST_MAIN(RoadTest)
#include "station_road_test.moc"
