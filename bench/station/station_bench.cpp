// Figures of the station as the program wires it (station/root: its own timer, clock, sign-in,
// workstation backend and results archive, the archive's files on disk in a folder of its own),
// on the platform Qt is given (offscreen unless QT_QPA_PLATFORM says otherwise):
//  - one step to the next task (StepTask with the repaint that follows) and a Right key to the
//    task drawn;
//  - from the F1 key to the first paint of the test screen;
//  - how late the test's time-out comes after its time counted from F1, and how much later the
//    closing screen is painted (what an onlooker sees), over repeated short tests, while the
//    window is idle and while keys are pressed.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/regional/clocks.h"
#include "station/window/errorbox.h"
#include "station/window/mainform.h"

namespace {

struct Figures {
    double median, p90, worst;
};

Figures Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))]; };
    return {at(0.5), at(0.9), values.back()};
}

void Print(const char* what, const std::vector<double>& values, const char* unit = "ms") {
    const Figures f = Summarise(values);
    std::printf("%-38s: median %.3f %s, p90 %.3f %s, worst %.3f %s (%zu runs)\n", what, f.median, unit, f.p90, unit,
                f.worst, unit, values.size());
}

// The station with its archive in a folder of its own, identified and on the instruction.
struct Station {
    explicit Station(const QString& folder, std::chrono::milliseconds limit) {
        station::StationParts parts;
        parts.timeLimit = limit;
        parts.archive = archive::ArchiveConfig{folder + "/results.sqlite", folder + "/reports", folder + "/fallback"};
        root = std::make_unique<station::Station>(std::move(parts));
        root->Form().resize(station::TForm1::DesignWidth, station::TForm1::DesignHeight);
        root->Form().show();
        if (!QTest::qWaitForWindowExposed(&root->Form())) std::fprintf(stderr, "window not exposed\n");
        root->Form().SystemCommand(exam::AboutCommandId);
        root->About().OkButton()->click();
        // The sign-in is checked on a thread of its own.
        QElapsedTimer wait;
        wait.start();
        while (root->Exam().Stage() != 1 && wait.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        for (QChar c : QStringLiteral("B-1")) QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(window(), Qt::Key_Tab);
        for (QChar c : QStringLiteral("Bench")) QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(window(), Qt::Key_Return);
        if (root->Exam().Stage() != 2) std::fprintf(stderr, "the station is not on the instruction\n");
    }
    QWindow* window() const { return root->Form().windowHandle(); }
    std::unique_ptr<station::Station> root;
};

// Notes the first moment each watched event arrives.
class Watch final : public QObject {
public:
    Watch(QObject* testScreen, QObject* closingScreen) : m_screen(testScreen), m_closing(closingScreen) {
        clock.start();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_screen && event->type() == QEvent::Paint && paintedNs < 0) paintedNs = clock.nsecsElapsed();
        if (watched == m_closing && event->type() == QEvent::Paint && firedNs >= 0 && closedNs < 0)
            closedNs = clock.nsecsElapsed();
        return false;
    }
    QElapsedTimer clock;
    qint64 firedNs = -1, paintedNs = -1, closedNs = -1;

private:
    QObject* m_screen;
    QObject* m_closing;
};

void StepFigures(const QString& folder) {
    Station s(folder, std::chrono::milliseconds(3600000));
    QTest::keyClick(s.window(), Qt::Key_F1);
    std::vector<double> stepMs, keyMs;
    QElapsedTimer t;
    for (int i = 0; i < 300; ++i) {
        t.start();
        s.root->Exam().StepTask(39);
        s.root->Form().repaint();
        stepMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    for (int i = 0; i < 300; ++i) {
        t.start();
        QTest::keyClick(s.window(), Qt::Key_Right);
        s.root->Form().repaint();
        keyMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    Print("StepTask + repaint", stepMs);
    Print("Right key to task drawn", keyMs);
}

void TimeOutFigures(const QString& folder, bool keysPressed, int runs, int limitMs) {
    std::vector<double> lateMs, screenMs, closingMs;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir own(folder + "/run-XXXXXX");
        Station s(own.path(), std::chrono::milliseconds(limitMs));
        station::OneShotTimer& timer = s.root->Timer();
        QWidget* testScreen = s.root->Form().findChild<QWidget*>(QStringLiteral("paTest"));
        QWidget* closingScreen = s.root->Form().findChild<QWidget*>(QStringLiteral("paInstr"));
        Watch watch(testScreen, closingScreen);
        // The moment the time-out's handler begins.
        timer.onTimeout = [&watch, handler = timer.onTimeout] {
            if (watch.firedNs < 0) watch.firedNs = watch.clock.nsecsElapsed();
            handler();
        };
        testScreen->installEventFilter(&watch);
        closingScreen->installEventFilter(&watch);
        QTimer typist;
        typist.setInterval(5);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QKeyEvent press(QEvent::KeyPress, run % 2 ? Qt::Key_Right : Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
            QCoreApplication::sendEvent(s.window(), &press);
        });
        const qint64 f1 = watch.clock.nsecsElapsed();
        QTest::keyClick(s.window(), Qt::Key_F1);
        if (keysPressed) typist.start();
        while (watch.firedNs < 0 || watch.paintedNs < 0 || watch.closedNs < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        typist.stop();
        lateMs.push_back(static_cast<double>(watch.firedNs - f1) / 1e6 - limitMs);
        screenMs.push_back(static_cast<double>(watch.paintedNs - f1) / 1e6);
        closingMs.push_back(static_cast<double>(watch.closedNs - f1) / 1e6 - limitMs);
        // Until the closing screen and the archive's last write are done.
        while (s.root->Exam().Stage() != 4) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QTest::qWait(50);
    }
    char what[64];
    std::snprintf(what, sizeof what, "Time-out lateness after F1, %s", keysPressed ? "keys" : "idle");
    Print(what, lateMs);
    std::snprintf(what, sizeof what, "Closing screen painted late, %s", keysPressed ? "keys" : "idle");
    Print(what, closingMs);
    std::snprintf(what, sizeof what, "F1 to test screen painted, %s", keysPressed ? "keys" : "idle");
    Print(what, screenMs);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The station's settings and files stay in a folder of the benchmark's own.
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (folder.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    app.setQuitOnLastWindowClosed(false);
    station::SetErrorBoxHook([](const QString& text) { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); });
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    // The archive goes to the folder named as the second argument (a disk of one's choice),
    // otherwise to a temporary folder.
    QTemporaryDir own((argc > 2 ? QString::fromLocal8Bit(argv[2]) : folder.path()) + "/station-bench-XXXXXX");
    const QString archiveFolder = own.path();
    std::printf("Platform %s, the archive on disk in %s\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(archiveFolder));
    StepFigures(archiveFolder);
    TimeOutFigures(archiveFolder, false, runs, 400);
    TimeOutFigures(archiveFolder, true, runs, 400);
    return 0;
}
