// The station as the program wires it (station/root) with its own results archive, sign-in
// check, workstation backend and regional settings, driven through a whole examination by real
// key events; only the clock and the test timer are driven by hand. What the archive keeps is
// read back from its database file and its report file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "fixture.h"
#include "exam/scoring.h"
#include "station/archive/resultsdatabase.h"
#include "station/root/firstscreen.h"
#include "station/window/mainform.h"
#include "station/workstation/workstation.h"

class RootTest : public QObject {
    Q_OBJECT
private slots:
    void wholeExaminationIsKept();
    void damagedSignInIsShownAfterTheRefusal();
    void interruptedExaminationKeepsTheTimeOfTheTaskOnScreen();
    void aboutWindowAndVersionOptionSayTheSameVersion();
    void startSoundWaitsForTheFirstPaint();
};

void RootTest::wholeExaminationIsKept() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList errors;
    station::SetErrorBoxHook([&](const QString& text) { errors << text; });
    fixture::HandClock clock;
    // HandDrivenParts receives this pointer by reference and fills it in. The parts move into the
    // station, so the pointer is used only while st is alive.
    fixture::HandTimer* timer = nullptr;
    const QString database = dir.filePath(QStringLiteral("results.sqlite"));
    const QString reports = dir.filePath(QStringLiteral("reports"));
    auto st = std::make_unique<station::Station>(fixture::HandDrivenParts(dir.path(), clock, timer));
    st->Show();
    QVERIFY(QTest::qWaitForWindowExposed(&st->Form()));
    QWindow* window = st->Form().windowHandle();
    auto key = [&](Qt::Key k) { QTest::keyClick(window, k); };
    auto type = [&](const QString& text) { fixture::TypeText(window, text); };

    st->Form().SystemCommand(exam::AboutCommandId);
    st->About().OkButton()->click();
    // The sign-in is checked on a thread of its own.
    QTRY_COMPARE(st->Exam().Stage(), 1);
    type(QStringLiteral("Z-42"));
    key(Qt::Key_Tab);
    type(QString::fromUtf8("Сидоров С.С."));
    key(Qt::Key_Return);
    QCOMPARE(st->Exam().Stage(), 2);
    // These 30000 ms pass on the instruction screen and come back as instructionSeconds 30.0.
    clock.now += 30000;
    key(Qt::Key_F1);
    QCOMPARE(st->Exam().Stage(), 3);
    QCOMPARE(timer->startedWith, std::int64_t(exam::TestDurationMs));
    // Task 1 is answered at 0 ms and left at 5000 ms, which gives it 5.0 s. Task 2 is answered at
    // the same 5000 ms and stays on screen for another 7000 ms until the timer fires, which gives
    // it 7.0 s.
    key(Qt::Key_2);
    clock.now += 5000;
    key(Qt::Key_Right);
    key(Qt::Key_4);
    clock.now += 7000;
    timer->Fire();
    QCOMPARE(st->Exam().Stage(), 4);
    // The database is opened below only after the station is gone. The hook stays set until then,
    // so a message raised during the shutdown still fails the test.
    st.reset();
    station::SetErrorBoxHook({});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

    archive::ResultsDatabase db;
    // Open and ForEach return an error text that is empty on success; comparing it with an empty
    // string puts the message into the test log on failure.
    QCOMPARE(db.Open(database, archive::ResultsDatabase::Mode::ReadOnly), QString());
    std::vector<archive::ExamRecord> records;
    QCOMPARE(db.ForEach([&](const archive::ExamRecord& r) { records.push_back(r); }), QString());
    QCOMPARE(records.size(), std::size_t(1));
    const archive::ExamRecord& r = records.front();
    QCOMPARE(r.code, QStringLiteral("Z-42"));
    QCOMPARE(r.name, QString::fromUtf8("Сидоров С.С."));
    // The record counts as complete because the time ran out, although only two tasks were
    // answered.
    QCOMPARE(r.status, archive::ExamStatus::Complete);
    // A missing value turns into -1 and fails the comparison instead of being dereferenced.
    QCOMPARE(r.instructionSeconds.value_or(-1), 30.0);
    // Tasks are indexed by their number, starting at 1.
    QCOMPARE(r.tasks[1].Answer, 2);
    QCOMPARE(r.tasks[1].Seconds, 5.0);
    QCOMPARE(r.tasks[2].Answer, 4);
    QCOMPARE(r.tasks[2].Seconds, 7.0);
    QVERIFY(r.score.has_value());
    QCOMPARE(r.score->Answered, 2);
    QCOMPARE(r.score->Correct, 2);
    QCOMPARE(r.report.size(), 32);
    // The examinee's path, timed from F1.
    using Step = exam::PathStep;
    QVERIFY(r.pathRecorded);
    const std::vector<Step> path{{Step::Kind::Answer, 0, 1, 2}, {Step::Kind::Move, 5000, 2, 0}, {Step::Kind::Answer, 5000, 2, 4}};
    QVERIFY(r.path == path);

    const QStringList files = QDir(reports).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(QDir(reports).filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("Z-42")));
    QVERIFY(text.contains(QString::fromUtf8("Сидоров С.С.")));
    // The final line break is trimmed first, since split would otherwise count an empty string
    // after it as one more line.
    QCOMPARE(text.trimmed().split('\n').size(), 32);
}

// The sign-in's own message (damaged settings) comes from the thread that checked it; it is shown
// once the refused Enter action has run to its end: the password emptied, the cursor in it.
void RootTest::damagedSignInIsShownAfterTheRefusal() {
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/ORVID/ORVID-Figure.conf";
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    {
        // The inner scope closes the file, and so flushes it, before the station is built.
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[SignIn]\nUserName=operator\n");
    }
    QTemporaryDir dir;
    // The state is copied at the moment the hook runs. Reading the widgets after the wait would
    // not show whether the password was already empty when the message appeared.
    struct Shown {
        QString text, password, focus;
    };
    QList<Shown> shown;
    // Declared ahead of the hook, which captures it by reference and reads the form through it on
    // each call.
    std::unique_ptr<station::Station> st;
    station::SetErrorBoxHook([&](const QString& text) {
        QWidget* focus = st->Form().focusWidget();
        shown << Shown{text, st->Form().findChild<QLineEdit*>(QStringLiteral("EditPassword"))->text(),
                       focus ? focus->objectName() : QString()};
    });
    station::StationParts parts;
    parts.archive = archive::ArchiveConfig{dir.filePath(QStringLiteral("r.sqlite")), dir.filePath(QStringLiteral("reports")),
                                           dir.filePath(QStringLiteral("fallback"))};
    parts.timer = std::make_unique<fixture::HandTimer>();
    st = std::make_unique<station::Station>(std::move(parts));
    st->Show();
    QVERIFY(QTest::qWaitForWindowExposed(&st->Form()));
    QWindow* window = st->Form().windowHandle();
    st->Form().SystemCommand(exam::AboutCommandId);
    st->About().OkButton()->click();
    // The first message follows the OK click, before anything is typed. The refused Enter below
    // adds the second, which is the one examined.
    QTRY_COMPARE(shown.size(), 1);
    fixture::TypeText(window, QStringLiteral("operator"));
    QTest::keyClick(window, Qt::Key_Tab);
    fixture::TypeText(window, QStringLiteral("secret"));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(shown.size(), 2);
    QVERIFY2(shown[1].text.contains(QStringLiteral("ORVID-Figure.conf")), qPrintable(shown[1].text));
    QCOMPARE(shown[1].password, QString());
    QCOMPARE(shown[1].focus, QStringLiteral("EditPassword"));
    // The stage has not moved on, so these credentials opened nothing.
    QCOMPARE(st->Exam().Stage(), 0);
    st.reset();
    station::SetErrorBoxHook({});
    // The next tests expect a configuration without a sign-in, and they look in this same
    // directory.
    QFile::remove(settings);
}

// A window closed during the test: the time since the last mark goes to the task on screen,
// as a move would, and the record's mean time per answered task counts it.
void RootTest::interruptedExaminationKeepsTheTimeOfTheTaskOnScreen() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList errors;
    station::SetErrorBoxHook([&](const QString& text) { errors << text; });
    fixture::HandClock clock;
    fixture::HandTimer* timer = nullptr;
    auto st = std::make_unique<station::Station>(fixture::HandDrivenParts(dir.path(), clock, timer));
    st->Show();
    QVERIFY(QTest::qWaitForWindowExposed(&st->Form()));
    QWindow* window = st->Form().windowHandle();
    st->Form().SystemCommand(exam::AboutCommandId);
    st->About().OkButton()->click();
    QTRY_COMPARE(st->Exam().Stage(), 1);
    fixture::TypeText(window, QStringLiteral("I-7"));
    QTest::keyClick(window, Qt::Key_Tab);
    fixture::TypeText(window, QString::fromUtf8("Прерванов П.П."));
    QTest::keyClick(window, Qt::Key_Return);
    // Time on the instruction belongs to no task: the total below is 12.0 s, not 22.0.
    clock.now += 10000;
    QTest::keyClick(window, Qt::Key_F1);
    QCOMPARE(st->Exam().Stage(), 3);
    QTest::keyClick(window, Qt::Key_2);
    clock.now += 5000;
    QTest::keyClick(window, Qt::Key_Right);
    clock.now += 3000;
    QTest::keyClick(window, Qt::Key_4);  // answered, never left
    clock.now += 4000;
    // The timer is never fired here, so closing the window is what ends the test and makes the
    // status Interrupted.
    st->Form().close();
    st.reset();
    station::SetErrorBoxHook({});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

    archive::ResultsDatabase db;
    QCOMPARE(db.Open(dir.filePath(QStringLiteral("results.sqlite")), archive::ResultsDatabase::Mode::ReadOnly), QString());
    std::vector<archive::ExamRecord> records;
    QCOMPARE(db.ForEach([&](const archive::ExamRecord& r) { records.push_back(r); }), QString());
    QCOMPARE(records.size(), std::size_t(1));
    const archive::ExamRecord& r = records.front();
    QCOMPARE(r.status, archive::ExamStatus::Interrupted);
    QCOMPARE(r.tasks[1].Seconds, 5.0);
    QCOMPARE(r.tasks[2].Answer, 4);
    QCOMPARE(r.tasks[2].Seconds, 7.0);
    // Summing over every task also catches time that was booked to a task never shown. Here 5.0 +
    // 7.0 = 12.0, and over two answered tasks the mean is 6.0.
    double total = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) total += r.tasks[k].Seconds;
    QCOMPARE(total, 12.0);
    const exam::TestScore score = exam::ScoreAnswers(r.tasks);
    QCOMPARE(score.Answered, 2);
    QCOMPARE(score.MeanSeconds, 6.0);
}

// The About window's version is the program's: --version prints the same.
void RootTest::aboutWindowAndVersionOptionSayTheSameVersion() {
    fixture::HandClock clock;
    fixture::HandTimer* timer = nullptr;
    QTemporaryDir dir;
    auto st = std::make_unique<station::Station>(fixture::HandDrivenParts(dir.path(), clock, timer));
    auto* label = st->About().findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label);
    QVERIFY2(label->text().startsWith(QStringLiteral(" Version ")), qPrintable(label->text()));
    // The prefix " Version " is 9 characters long with both its spaces, so " Version 3.01" leaves
    // "3.01".
    const QString version = label->text().mid(9);
    QProcess program;
    program.start(QStringLiteral(ORVID_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(60000));
    // The whole output is compared, so an extra line on standard output fails the test too.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QStringLiteral("ORVID-Figure ") + version + u'\n');
}

int main(int argc, char* argv[]) {
    // The station's settings (no sign-in set) and files stay inside the test.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    app.setQuitOnLastWindowClosed(false);
    RootTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "station_root_test.moc"// The start sound is asked for while the window is being made; it plays once the window's first
// paint is on the display, while the taskbar and the keyboard layout are changed at once.
void RootTest::startSoundWaitsForTheFirstPaint() {
    auto recording = std::make_unique<station::RecordingWorkstation>();
    const std::vector<std::string>& calls = recording->calls;
    station::FirstScreenWorkstation workstation(std::move(recording));
    workstation.PlayCue("ID_START");
    workstation.SetKeyboardLayout("00000409");
    workstation.HideTaskbar();
    const std::vector<std::string> before{"SetKeyboardLayout 00000409", "HideTaskbar"};
    QVERIFY(calls == before);

    station::TForm1 form;
    form.AfterFirstPaint([&] { workstation.FirstScreenShown(); });
    QVERIFY(!workstation.Shown());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(workstation.Shown());
    std::vector<std::string> after = before;
    after.push_back("PlayCue ID_START");
    QVERIFY(calls == after);
    // Later sounds play at once, and a second paint changes nothing.
    workstation.PlayCue("ID_FINISH");
    form.update();
    QTest::qWait(50);
    after.push_back("PlayCue ID_FINISH");
    QVERIFY(calls == after);
}


