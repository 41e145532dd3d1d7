// The parts of the window: key codes, regional formats, the error box path, pictures, the About
// window's place and keys, the focus rule and the test timer.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "content/content.h"
#include "exam/constants.h"
#include "fixture.h"
#include "station/regional/clocks.h"
#include "station/regional/regional.h"
#include "station/window/keys.h"

using fixture::Station;
using exam::Element;

class PartsTest : public QObject {
    Q_OBJECT
private slots:
    void virtualKeys_data();
    void virtualKeys();
    void regionalFormats_data();
    void regionalFormats();
    void handlerErrorsGoToTheErrorBox();
    void picturesGoToTheirElements();
    void f1BeforeThePreparationShowsTheFirstTask();
    void eachTaskShowsItsPicturesThereAndBack();
    void workedExamplesGoOnceTheTestRuns();
    void unknownPicturesChangeNothing_data();
    void unknownPicturesChangeNothing();
    void aboutWindowPlaceAndKeys();
    void focusNeedsAShownEnabledElement();
    void timerStartedTwiceRunsOnce();
    void timeCountsFromTheStartMark();
    void shippedTimeLimit();
    void preciseTimerFiresAtItsTime();
};

void PartsTest::virtualKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << 13;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << 27;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << 112;
    QTest::newRow("F12") << int(Qt::Key_F12) << none << 123;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << 37;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << 39;
    QTest::newRow("keypad Right, NumLock off") << int(Qt::Key_Right) << keypad << 39;
    QTest::newRow("digit 1") << int(Qt::Key_1) << none << 49;
    QTest::newRow("digit 5") << int(Qt::Key_5) << none << 53;
    QTest::newRow("digit 0") << int(Qt::Key_0) << none << 48;
    QTest::newRow("shift+1") << int(Qt::Key_Exclam) << shift << 49;
    QTest::newRow("shift+2") << int(Qt::Key_At) << shift << 50;
    QTest::newRow("shift+5") << int(Qt::Key_Percent) << shift << 53;
    QTest::newRow("shift+0") << int(Qt::Key_ParenRight) << shift << 48;
    QTest::newRow("keypad 1") << int(Qt::Key_1) << keypad << 97;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << keypad << 101;
    QTest::newRow("keypad 1, NumLock off") << int(Qt::Key_End) << keypad << 35;
    QTest::newRow("keypad 5, NumLock off") << int(Qt::Key_Clear) << keypad << 12;
    QTest::newRow("keypad *") << int(Qt::Key_Asterisk) << keypad << 106;
    QTest::newRow("shift+8") << int(Qt::Key_Asterisk) << shift << 56;
    QTest::newRow("letter") << int(Qt::Key_Q) << none << 81;
    QTest::newRow("Cyrillic letter has no code") << 0x0416 << none << 0;
}

void PartsTest::virtualKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QCOMPARE(int(station::VirtualKeyFromQt(key, Qt::KeyboardModifiers(modifiers))), code);
    // A key event without a physical key (as offscreen) gives the same code.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(int(station::VirtualKeyOf(event)), code);
}

void PartsTest::regionalFormats_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("separator");
    // Times are compared without their blanks: locales differ in the kind of blank before AM.
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "05.03.2026" << "09:07:04" << ",";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "05.03.26" << "09:07:04" << ",";
    QTest::newRow("English (US)") << QLocale(QLocale::English, QLocale::UnitedStates) << "3/5/26" << "9:07:04AM" << ".";
}

void PartsTest::regionalFormats() {
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, separator);
    const station::LocaleSettings settings(locale);
    const exam::LocalDateTime t{2026, 3, 5, 9, 7, 4, 500};
    QCOMPARE(QString::fromStdString(settings.ShortDate(t)), date);
    QString longTime = QString::fromStdString(settings.LongTime(t));
    longTime.remove(QChar(' ')).remove(QChar(0x202F)).remove(QChar(0x00A0));
    QCOMPARE(longTime, time);
    QVERIFY2(!settings.TimeFormat().contains(QLatin1Char('t')), qPrintable(settings.TimeFormat()));
    QCOMPARE(QString::fromStdString(settings.DecimalSeparator()), separator);
    // The time zone goes, a quoted literal stays.
    QCOMPARE(station::WithoutTimeZone(QStringLiteral("HH:mm:ss t")), QStringLiteral("HH:mm:ss"));
    QCOMPARE(station::WithoutTimeZone(QStringLiteral("t HH 'at' mm")), QStringLiteral("HH 'at' mm"));
}

void PartsTest::handlerErrorsGoToTheErrorBox() {
    QStringList shown;
    station::SetErrorBoxHook([&](const QString& text) { shown << text; });
    int steps = 0;
    station::RunHandler(nullptr, [&] {
        ++steps;
        throw exam::ToolkitError("Resource 31 not found");
        ++steps;
    });
    station::RunHandler(nullptr, [&] { throw exam::ToolkitError("Ends with a full stop."); });
    station::RunHandler(nullptr, [&] { throw 42; });
    station::RunHandler(nullptr, [&] { ++steps; });
    station::SetErrorBoxHook({});
    QCOMPARE(steps, 2);  // the earlier step stays done, the later one never runs
    QCOMPARE(shown, QStringList({"Resource 31 not found.", "Ends with a full stop.", "Unknown error."}));
}

void PartsTest::picturesGoToTheirElements() {
    Station s;
    s.form->PrepareTestScreen();
    auto image = [&](const char* name) { return s.find<QLabel>(name)->pixmap().toImage(); };
    auto picture = [](int n) { return content::LoadPicture(n).image.convertToFormat(QImage::Format_RGB32); };
    const QImage task1 = image("ImageTask").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(task1, picture(1));
    s.port().LoadPicture(20);
    QCOMPARE(image("ImageTask").convertToFormat(QImage::Format_RGB32), picture(20));
    QCOMPARE(image("ImageAnswerA").convertToFormat(QImage::Format_RGB32), picture(21));
    for (int n = 26; n <= 30; ++n) s.port().LoadPicture(n);
    const char* answers[] = {"ImageAnswerA", "ImageAnswerB", "ImageAnswerC", "ImageAnswerD", "ImageAnswerE"};
    for (int k = 0; k < 5; ++k) QCOMPARE(image(answers[k]).convertToFormat(QImage::Format_RGB32), picture(26 + k));
    QCOMPARE(image("ImageTask").convertToFormat(QImage::Format_RGB32), picture(20));
}

// F1 right after the identification, before the window had a moment to prepare the test screen:
// the screen still shows task 1 with answer set A, and the preparation that follows changes
// nothing of it.
void PartsTest::f1BeforeThePreparationShowsTheFirstTask() {
    Station s;
    s.reach(3);
    QCOMPARE(s.form->FrontScreen(), s.find("paTest"));
    auto image = [&](const char* name) { return s.find<QLabel>(name)->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    auto picture = [](int n) { return content::LoadPicture(n).image.convertToFormat(QImage::Format_RGB32); };
    const char* answers[] = {"ImageAnswerA", "ImageAnswerB", "ImageAnswerC", "ImageAnswerD", "ImageAnswerE"};
    auto showsTask1 = [&] {
        QCOMPARE(image("ImageTask"), picture(1));
        for (int k = 0; k < 5; ++k) QCOMPARE(image(answers[k]), picture(21 + k));
    };
    showsTask1();
    QTRY_VERIFY(s.form->TestScreenPrepared());
    showsTask1();
    QVERIFY(s.errors.isEmpty());
}

// The pictures are decoded as the tasks come and let go as they go, some a moment ahead: on
// every task, reached by either arrow, across the change of answer set both ways and round both
// ends, with and without a moment for what is decoded ahead, they are the task's own.
void PartsTest::eachTaskShowsItsPicturesThereAndBack() {
    Station s;
    s.reach(3);
    auto image = [&](const char* name) { return s.find<QLabel>(name)->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    auto picture = [](int n) { return content::LoadPicture(n).image.convertToFormat(QImage::Format_RGB32); };
    const char* answers[] = {"ImageAnswerA", "ImageAnswerB", "ImageAnswerC", "ImageAnswerD", "ImageAnswerE"};
    auto showsTask = [&](int task, const char* how) {
        QCOMPARE(s.exam().CurrentTask(), task);
        QVERIFY2(image("ImageTask") == picture(task), qPrintable(QStringLiteral("task %1, %2").arg(task).arg(how)));
        for (int k = 0; k < 5; ++k)
            QVERIFY2(image(answers[k]) == picture(exam::AnswerSetOf(task)[static_cast<std::size_t>(k)]),
                     qPrintable(QStringLiteral("task %1, answer %2, %3").arg(task).arg(k + 1).arg(how)));
    };
    QTRY_VERIFY(s.form->TestScreenPrepared());
    showsTask(1, "first");
    struct Step {
        Qt::Key key;
        int count;
        bool pause;  // a moment between the keys for the window's own work
    };
    const Step road[] = {
        {Qt::Key_Right, 24, true},   // 1 .. 20, round to 1 .. 5
        {Qt::Key_Left, 10, false},   // 5 .. 1, round to 15 (answer set B)
        {Qt::Key_Left, 4, true},     // 14 .. 11 (set A again)
        {Qt::Key_Right, 3, false},   // 12 .. 14
        {Qt::Key_3, 1, false},       // an answer changes no picture
        {Qt::Key_Left, 2, true},     // 13, 12
        {Qt::Key_5, 1, true},
        {Qt::Key_Right, 1, false},   // 13
    };
    int task = 1;
    for (const Step& step : road) {
        for (int i = 0; i < step.count; ++i) {
            s.key(step.key);
            if (step.key == Qt::Key_Right) task = task == 20 ? 1 : task + 1;
            if (step.key == Qt::Key_Left) task = task == 1 ? 20 : task - 1;
            showsTask(task, step.pause ? "after a pause" : "at once");
            if (step.pause) QTest::qWait(20);
        }
    }
    QVERIFY(s.errors.isEmpty());
}

// The worked examples are on the instruction; once the test screen is in front they are let go,
// and the closing screen, which shows the instruction's box without them, makes none again.
void PartsTest::workedExamplesGoOnceTheTestRuns() {
    Station s;
    s.reach(2);
    QTRY_VERIFY(s.form->TestScreenPrepared());
    const char* examples[] = {"ImageExampleTask01", "ImageExampleTask04", "ImageExampleAnswerA", "ImageExampleAnswerE"};
    for (const char* name : examples) QVERIFY2(!s.find<QLabel>(name)->pixmap().isNull(), name);
    s.key(Qt::Key_F1);
    QCOMPARE(s.form->FrontScreen(), s.find("paTest"));
    for (const char* name : examples) QVERIFY2(s.find<QLabel>(name)->pixmap().isNull(), name);
    QTest::qWait(50);
    for (const char* name : examples) QVERIFY2(s.find<QLabel>(name)->pixmap().isNull(), name);
    s.timer->Fire();
    QCOMPARE(s.form->FrontScreen(), s.find("paInstr"));
    QVERIFY(s.find("paExample")->isHidden());
    for (const char* name : examples) QVERIFY2(s.find<QLabel>(name)->pixmap().isNull(), name);
    QVERIFY(s.errors.isEmpty());
}

void PartsTest::unknownPicturesChangeNothing_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("0") << 0;
    QTest::newRow("31") << 31;
    QTest::newRow("-1") << -1;
}

void PartsTest::unknownPicturesChangeNothing() {
    QFETCH(int, number);
    Station s;
    QList<qint64> before;
    for (QLabel* label : s.find("paTest")->findChildren<QLabel*>()) before << label->pixmap().cacheKey();
    QVERIFY_THROWS_EXCEPTION(exam::ToolkitError, s.port().LoadPicture(number));
    QList<qint64> after;
    for (QLabel* label : s.find("paTest")->findChildren<QLabel*>()) after << label->pixmap().cacheKey();
    QCOMPARE(after, before);
}

void PartsTest::aboutWindowPlaceAndKeys() {
    Station s;
    s.form->SystemCommand(exam::AboutCommandId);
    QVERIFY(s.about->isVisible());
    const QRect screen = s.form->screen()->geometry();
    // Centred within the few pixels of its frame.
    QVERIFY(qAbs(s.about->frameGeometry().center().x() - screen.center().x()) <= 3);
    QVERIFY(qAbs(s.about->frameGeometry().center().y() - screen.center().y()) <= 3);
    // Moved, hidden and opened again: where it was left.
    const QPoint moved = s.about->pos() + QPoint(-120, 70);
    s.about->move(moved);
    s.about->close();
    QVERIFY(!s.about->isVisible());
    s.form->SystemCommand(exam::AboutCommandId);
    QCOMPARE(s.about->pos(), moved);
    // The command again while it is open changes nothing.
    s.form->SystemCommand(exam::AboutCommandId);
    QCOMPARE(s.about->pos(), moved);
    // Esc does nothing; Enter presses OK.
    QTest::keyClick(s.about->windowHandle(), Qt::Key_Escape);
    QVERIFY(s.about->isVisible());
    QCOMPARE(s.exam().Stage(), 0);
    QTest::keyClick(s.about->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!s.about->isVisible());
    QCOMPARE(s.exam().Stage(), 1);
    QVERIFY(s.errors.isEmpty());
}

void PartsTest::focusNeedsAShownEnabledElement() {
    Station s;
    // Hidden inside its group box.
    QVERIFY_THROWS_EXCEPTION(exam::ToolkitError, s.port().SetFocus(Element::EditUser));
    s.reach(2);
    // Behind the instruction screen still counts as shown: no error, but the keys do not go
    // to an element nobody sees.
    s.port().SetFocus(Element::EditPassword);
    QVERIFY(s.form->focusWidget() == nullptr);
    s.port().SetEnabled(Element::EditPassword, false);
    QVERIFY(s.form->focusWidget() == nullptr);
    try {
        s.port().SetFocus(Element::EditPassword);
        QFAIL("a disabled element took the focus");
    } catch (const exam::ToolkitError& e) {
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Cannot focus a disabled or invisible window"));
    }
}

void PartsTest::timerStartedTwiceRunsOnce() {
    Station s;
    s.reach(3);
    QCOMPARE(s.timer->starts, 1);
    s.clock.now += 150;
    s.port().StartTimer();  // a start while it runs leaves it running unchanged
    QCOMPARE(s.timer->starts, 1);
    s.timer->Fire();
    QCOMPARE(s.exam().Stage(), 4);
    QCOMPARE(s.journal.finished, 1);
    QVERIFY(!s.timer->active);
}

// Whatever the start of the test does after its mark (keeping the record, drawing the test
// screen) does not lengthen the test: the time counts from the mark. It is up at the clock's tick
// that reads the mark plus the test's time, not a whole millisecond after the moment the timer
// was set, so the end's own mark is the mark plus the test's time.
void PartsTest::timeCountsFromTheStartMark() {
    Station s;
    s.reach(2);
    s.journal.onTestStarted = [&] {  // a slow write of the record
        s.clock.now += 95;
        s.clock.pastTick = 400000;
    };
    s.key(Qt::Key_F1);
    QCOMPARE(s.exam().MarkMs(), 1000);
    QCOMPARE(s.timer->startedNs, std::int64_t(420000 - 95) * 1000000 - 400000);
    s.clock.now = 1000 + 420000;
    s.timer->Fire();
    QCOMPARE(s.exam().Stage(), 4);
    double total = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) total += s.exam().TaskResults()[k].Seconds;
    QCOMPARE(total, 420.0);
}

void PartsTest::shippedTimeLimit() {
    Station s;
    QCOMPARE(s.port().TimerInterval(), std::int64_t(exam::TestDurationMs));
}

// The program's own timer fires once, never before its time, never inside the call that starts
// it, and not at all once stopped; a time already past fires at once. Its long first wait ends
// before the time (the rest is the short last wait).
void PartsTest::preciseTimerFiresAtItsTime() {
    station::PreciseTimer timer;
    QElapsedTimer clock;
    QList<qint64> fired;
    timer.onTimeout = [&] { fired << clock.nsecsElapsed(); };
    struct Case {
        const char* name;
        std::int64_t ns;
    };
    for (const Case& c : {Case{"short", 30000000}, Case{"two parts", 260000000}, Case{"past", -5}, Case{"now", 0}}) {
        fired.clear();
        clock.start();
        timer.StartNs(c.ns);
        QVERIFY2(fired.isEmpty(), c.name);
        QVERIFY2(timer.IsActive(), c.name);
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 5000);
        QVERIFY2(fired.front() >= c.ns, c.name);
        QVERIFY2(!timer.IsActive(), c.name);
        QTest::qWait(50);
        QCOMPARE(fired.size(), 1);
    }
    fired.clear();
    timer.Start(260);
    QVERIFY(timer.EarlyTimer().isActive());
    QVERIFY(timer.EarlyTimer().remainingTime() <= 260 - station::PreciseTimer::LastWaitMs);
    timer.Stop();
    QVERIFY(!timer.IsActive());
    QTest::qWait(400);
    QVERIFY(fired.isEmpty());
    // Stopped in its last wait, after the first one has ended.
    timer.Start(50);
    QTest::qWait(20);
    timer.Stop();
    QTest::qWait(100);
    QVERIFY(fired.isEmpty());
}

STATION_TEST_MAIN(PartsTest)
#include "station_parts_test.moc"
