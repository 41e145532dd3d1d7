// Figures of the window on the offscreen platform:
//  - one step to the next task (StepTask: account the time, load the six pictures, update the
//    captions, buttons and status bar) with the repaint of the window that follows;
//  - how late the test's time-out fires after its interval, over repeated short runs of the
//    real timer, while the window is idle and while keys are pressed.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "station/window/aboutbox.h"
#include "station/window/application.h"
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

// A station at the start of its test.
struct Station {
    explicit Station(std::chrono::milliseconds limit) {
        form = std::make_unique<station::TForm1>();
        form->UseTimeLimitForTests(limit);
        about = new station::TAboutBox(*form);
        form->resize(station::TForm1::DesignWidth, station::TForm1::DesignHeight);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) std::fprintf(stderr, "window not exposed\n");
        form->SystemCommand(exam::AboutCommandId);
        about->OkButton()->click();
        for (QChar c : QStringLiteral("B-1")) QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(window(), Qt::Key_Tab);
        for (QChar c : QStringLiteral("Bench")) QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(window(), Qt::Key_Return);
    }
    QWindow* window() const { return form->windowHandle(); }
    std::unique_ptr<station::TForm1> form;
    station::TAboutBox* about = nullptr;
};

// Sees the timer's own event, before the time-out runs its handler.
class TimerWatch final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer && firedNs < 0) firedNs = clock.nsecsElapsed();
        return false;
    }
    QElapsedTimer clock;
    qint64 firedNs = -1;
};

void StepTaskFigures() {
    Station s(std::chrono::milliseconds(3600000));
    QTest::keyClick(s.window(), Qt::Key_F1);
    std::vector<double> stepMs, keyToDrawnMs;
    QElapsedTimer t;
    for (int i = 0; i < 600; ++i) {
        t.start();
        s.form->Exam().StepTask(39);
        s.form->repaint();
        stepMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    for (int i = 0; i < 600; ++i) {
        t.start();
        QTest::keyClick(s.window(), Qt::Key_Right);
        s.form->repaint();
        keyToDrawnMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const Figures step = Summarise(stepMs), key = Summarise(keyToDrawnMs);
    std::printf("StepTask + repaint      : median %.3f ms, p90 %.3f ms, worst %.3f ms (%zu steps)\n", step.median,
                step.p90, step.worst, stepMs.size());
    std::printf("Right key to task drawn : median %.3f ms, p90 %.3f ms, worst %.3f ms (%zu keys)\n", key.median,
                key.p90, key.worst, keyToDrawnMs.size());
}

void TimerFigures(bool keysPressed, int runs, int intervalMs) {
    std::vector<double> lateMs;
    for (int run = 0; run < runs; ++run) {
        Station s{std::chrono::milliseconds(intervalMs)};
        TimerWatch watch;
        s.form->TestTimer()->installEventFilter(&watch);
        QTimer typist;
        typist.setInterval(5);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(s.window(), &press);
        });
        watch.clock.start();
        QTest::keyClick(s.window(), Qt::Key_F1);  // starts the timer; taken as its start
        if (keysPressed) typist.start();
        while (watch.firedNs < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        typist.stop();
        lateMs.push_back(static_cast<double>(watch.firedNs) / 1e6 - intervalMs);
    }
    const Figures f = Summarise(lateMs);
    std::printf("Time-out lateness, %-13s: median %.3f ms, p90 %.3f ms, worst %.3f ms (%d runs of %d ms)\n",
                keysPressed ? "keys pressed" : "idle", f.median, f.p90, f.worst, runs, intervalMs);
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    app.setQuitOnLastWindowClosed(false);
    station::SetErrorBoxHook([](const QString& text) { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); });
    StepTaskFigures();
    TimerFigures(false, 40, 200);
    TimerFigures(true, 40, 200);
    return 0;
}
