// The test's time-out as the program wires it (station/root: its own timer, clock and results
// archive), on the platform Qt is given (the xcb platform of a real X server in the test). The
// station is led to the test, and then nothing happens: no key, no pointer, no other event of the
// test's making, so that only the station's own timer can end the test.
//   station_timeout <test milliseconds> <archive folder>
// Prints one line "late <ms> last-wait <ms>": how long after the test's time, counted on the
// monotonic clock from F1, the time-out handler ran, and how long the user-interface thread's last
// sleep before it had begun before the test's time. The system oversleeps a wait by up to a
// thousandth of its length (at most 100 ms): a last sleep that began the whole test before its
// end lets a 7-minute test end 100 ms late. Exits 1 when the last sleep began more than a
// second before the time (more than a millisecond of oversleeping), when the station did not
// reach the test, or when the test did not end.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/regional/clocks.h"
#include "station/window/mainform.h"

namespace {

void Type(QWindow* window, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    if (argc < 3) {
        std::fprintf(stderr, "usage: station_timeout <test milliseconds> <archive folder>\n");
        return 2;
    }
    const long limitMs = std::stol(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);

    station::StationParts parts;
    parts.timeLimit = std::chrono::milliseconds(limitMs);
    parts.archive = archive::ArchiveConfig{folder + "/results.sqlite", folder + "/reports", folder + "/fallback"};
    station::Station station(std::move(parts));
    station.Show();
    if (!QTest::qWaitForWindowExposed(&station.Form(), 60000)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    QWindow* window = station.Form().windowHandle();
    station.Form().SystemCommand(exam::AboutCommandId);
    station.About().OkButton()->click();
    if (!WaitFor([&] { return station.Exam().Stage() == 1; })) {
        std::fprintf(stderr, "no identification\n");
        return 1;
    }
    Type(window, QStringLiteral("T-1"));
    QTest::keyClick(window, Qt::Key_Tab);
    Type(window, QStringLiteral("Timeout T.T."));
    QTest::keyClick(window, Qt::Key_Return);
    if (station.Exam().Stage() != 2) {
        std::fprintf(stderr, "no instruction\n");
        return 1;
    }
    // Everything the instruction screen does after it came up (its pictures, its first paints)
    // is over before the test starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // The time-out handler runs on the station's own timer; this runs right after it.
    auto* timer = dynamic_cast<station::PreciseTimer*>(&station.Timer());
    if (!timer) {
        std::fprintf(stderr, "not the program's own timer\n");
        return 1;
    }
    QElapsedTimer sinceF1;
    qint64 endedAt = -1;
    QObject::connect(&timer->Timer(), &QTimer::timeout, &app, [&] {
        endedAt = sinceF1.nsecsElapsed();
        QTimer::singleShot(100, &app, &QCoreApplication::quit);
    });
    // When the thread last went to sleep, and the sleep the time-out ended.
    qint64 sleptAt = -1, lastSleepAt = -1;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
                     [&] { sleptAt = sinceF1.nsecsElapsed(); });
    QObject::connect(&timer->Timer(), &QTimer::timeout, &app, [&] { lastSleepAt = sleptAt; });
    sinceF1.start();
    QTest::keyClick(window, Qt::Key_F1);
    if (station.Exam().Stage() != 3) {
        std::fprintf(stderr, "no test\n");
        return 1;
    }
    QTimer::singleShot(limitMs + 60000, &app, &QCoreApplication::quit);
    QApplication::exec();
    if (endedAt < 0 || station.Exam().Stage() != 4) {
        std::fprintf(stderr, "the test did not end\n");
        return 1;
    }
    const double lastWaitMs = static_cast<double>(limitMs) - static_cast<double>(lastSleepAt) / 1e6;
    std::printf("late %.3f last-wait %.3f\n", static_cast<double>(endedAt) / 1e6 - static_cast<double>(limitMs),
                lastWaitMs);
    if (lastSleepAt < 0 || lastWaitMs > 1000) {
        std::fprintf(stderr, "the last sleep before the time-out began %.0f ms before the test's time\n", lastWaitMs);
        return 1;
    }
    return 0;
}
