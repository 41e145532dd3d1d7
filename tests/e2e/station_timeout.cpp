// The test's time-out as the program wires it (station/root: its own timer, clock and results
// archive), on the platform Qt is given (the xcb platform of a real X server in the test). The
// station is led to the test, and then nothing happens: no key, no pointer, no other event of the
// test's making, so that only the station's own timer can end the test.
//   station_timeout <test milliseconds> <archive folder>
// Prints one line "late <ms> last-wait <ms> handler <ms> first-paint <ms> faults <n> major <n>":
// how long after the test's time, counted on the monotonic clock from F1, the time-out handler
// began; how long before the test's time the user-interface thread's last sleep before it began;
// how long the handler took; when the closing screen's first paint came after the handler began,
// and the page faults (all, and those that read from the disk) in between. The system oversleeps
// a wait by up to a thousandth of its length (at most 100 ms): a last sleep that began the whole
// test before its end lets a 7-minute test end 100 ms late. The closing screen is in a face the
// station has not shown before: opened at the time-out, it holds up the closing screen's first
// paint. The closing screen must be on the display the moment the time-out's handler returns,
// before the window's own paint of it (which the event loop runs after the handler), and it must
// be, to the pixel, the screen the window then paints: the window's pixels are read from the X
// server shortly before the end, when the handler returns and once the closing screen has been
// painted. Exits 1 when the last sleep began more than a second before the time (more than a
// millisecond of oversleeping), when a font file was first opened between the time-out and the
// closing screen's first paint, when the closing screen was not on the display as the handler
// returned or differs from the painted one (both pictures are then left in the archive folder),
// when the station did not reach the test, or when the test did not end.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "exam/constants.h"
#include "exam/examination.h"
#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/regional/clocks.h"
#include "station/window/mainform.h"

namespace {

void Type(QWindow* window, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class PaintWatch final : public QObject {
public:
    explicit PaintWatch(std::function<void()> painted) : m_painted(std::move(painted)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

// The font files the process has mapped (the faces it has opened).
QStringList FontFiles() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList files;
    if (!maps.open(QIODevice::ReadOnly)) return files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && (path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) ||
                                   path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive) ||
                                   path.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive)) &&
            !files.contains(path))
            files << path;
    }
    return files;
}

// The window's pixels as the X server holds them, read on the toolkit's own connection: after
// every request the station has sent on it.
QImage WindowPixels(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return {};
    const auto id = static_cast<::Window>(window.winId());
    XImage* image = XGetImage(display, id, 0, 0, static_cast<unsigned>(window.width()),
                              static_cast<unsigned>(window.height()), AllPlanes, ZPixmap);
    if (!image) return {};
    QImage pixels(window.width(), window.height(), QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) line[x] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffffu);
    }
    XDestroyImage(image);
    return pixels;
}

// How many pixels differ, and the rectangle around them.
QString Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    long count = 0;
    QRect around;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                around |= QRect(x, y, 1, 1);
            }
    return QStringLiteral("%1 pixels in %2,%3 %4x%5")
        .arg(count)
        .arg(around.x())
        .arg(around.y())
        .arg(around.width())
        .arg(around.height());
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
        std::fprintf(stderr, "usage: station_timeout <test milliseconds> <archive folder> [--restore-at <ms>]\n");
        return 2;
    }
    const long limitMs = std::stol(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    // The window restored from maximized during the test: the closing screen is then due at its
    // other size.
    const long restoreAtMs = argc >= 5 && std::string(argv[3]) == "--restore-at" ? std::stol(argv[4]) : -1;

    station::StationParts parts;
    parts.timeLimit = std::chrono::milliseconds(limitMs);
    parts.archive = archive::ArchiveConfig{folder + "/results.sqlite", folder + "/reports", folder + "/fallback"};
    station::Station station(std::move(parts));
    station.Show();
    if (!QTest::qWaitForWindowExposed(&station.Form(), 60000)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    // The window manager has placed, sized and activated the window before the test begins: on a
    // busy machine it may do so seconds after the window is shown, and a window that changes near
    // the end rightly has its closing screen painted without the picture kept for it.
    if (!QTest::qWaitForWindowActive(&station.Form(), 60000)) {
        std::fprintf(stderr, "the window manager did not activate the window\n");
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

    // The moments the time-out's handler began and ended, and the closing screen's first paint.
    QElapsedTimer sinceF1;
    qint64 endedAt = -1, handledAt = -1, paintedAt = -1;
    // The page faults from the time-out to the closing screen's first paint.
    rusage usageAtEnd{}, usageAtPaint{};
    // The faces open before the time-out, and those the closing screen's first paint found open.
    QStringList facesBefore, facesAtPaint;
    // When the thread last went to sleep, and the sleep the time-out ended.
    qint64 sleptAt = -1, lastSleepAt = -1;
    station::OneShotTimer& timer = station.Timer();
    // The window's pixels shortly before the time-out, when its handler has returned (before the
    // window's own paint, which comes from the event loop after it), and once the closing screen
    // has been painted.
    QImage beforeEnd, atHandlerEnd, closingPainted;
    timer.onTimeout = [&, handler = timer.onTimeout] {
        endedAt = sinceF1.nsecsElapsed();
        getrusage(RUSAGE_SELF, &usageAtEnd);
        lastSleepAt = sleptAt;
        handler();
        handledAt = sinceF1.nsecsElapsed();
        atHandlerEnd = WindowPixels(station.Form());
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
                     [&] { sleptAt = sinceF1.nsecsElapsed(); });
    QWidget* closing = station.Form().findChild<QWidget*>(QStringLiteral("paInstr"));
    PaintWatch paints([&] {
        if (endedAt >= 0 && paintedAt < 0) {
            paintedAt = sinceF1.nsecsElapsed();
            getrusage(RUSAGE_SELF, &usageAtPaint);
            facesAtPaint = FontFiles();
            QTimer::singleShot(100, &app, [&] {
                closingPainted = WindowPixels(station.Form());
                QCoreApplication::quit();
            });
        }
    });
    closing->installEventFilter(&paints);
    sinceF1.start();
    QTest::keyClick(window, Qt::Key_F1);
    if (station.Exam().Stage() != 3) {
        std::fprintf(stderr, "no test\n");
        return 1;
    }
    // The faces open shortly before the end, read well before it so as not to delay it.
    QTimer::singleShot(std::max(0L, limitMs - 1000), &app, [&] {
        facesBefore = FontFiles();
        beforeEnd = WindowPixels(station.Form());
    });
    QSize maximizedSize, restoredSize;
    if (restoreAtMs >= 0)
        QTimer::singleShot(restoreAtMs, &app, [&] {
            maximizedSize = station.Form().size();
            station.Form().showNormal();
            QTimer::singleShot(1000, &app, [&] { restoredSize = station.Form().size(); });
        });
    QTimer::singleShot(limitMs + 60000, &app, &QCoreApplication::quit);
    QApplication::exec();
    if (endedAt < 0 || paintedAt < 0 || station.Exam().Stage() != 4) {
        std::fprintf(stderr, "the test did not end\n");
        return 1;
    }
    const double lastWaitMs = static_cast<double>(limitMs) - static_cast<double>(lastSleepAt) / 1e6;
    auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    double recorded = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) recorded += station.Exam().TaskResults()[k].Seconds;
    std::printf("recorded %+.3f ms\n", recorded * 1000 - static_cast<double>(limitMs));
    std::printf("late %.3f last-wait %.3f handler %.3f first-paint %.3f faults %ld major %ld\n",
                ms(endedAt) - static_cast<double>(limitMs), lastWaitMs, ms(handledAt - endedAt),
                ms(paintedAt - endedAt), usageAtPaint.ru_minflt - usageAtEnd.ru_minflt,
                usageAtPaint.ru_majflt - usageAtEnd.ru_majflt);
    if (lastSleepAt < 0 || lastWaitMs > 1000) {
        std::fprintf(stderr, "the last sleep before the time-out began %.0f ms before the test's time\n", lastWaitMs);
        return 1;
    }
    // The closing screen is on the display as soon as the time-out's handler is done, and it is
    // the screen the window then paints itself, to the pixel.
    if (beforeEnd.isNull() || atHandlerEnd.isNull() || closingPainted.isNull()) {
        std::fprintf(stderr, "the window's pixels could not be read\n");
        return 1;
    }
    if (restoreAtMs >= 0 && (restoredSize == maximizedSize || atHandlerEnd.size() != restoredSize)) {
        std::fprintf(stderr, "the window was not restored to its own size before the end\n");
        return 1;
    }
    if (atHandlerEnd == beforeEnd) {
        std::fprintf(stderr, "the closing screen was not on the display when the time-out's handler returned\n");
        return 1;
    }
    if (atHandlerEnd != closingPainted) {
        atHandlerEnd.save(folder + QStringLiteral("/closing-at-end.png"));
        closingPainted.save(folder + QStringLiteral("/closing-painted.png"));
        std::fprintf(stderr, "the closing screen shown at the time-out differs from the one the window paints: %s "
                     "(both in %s)\n", qPrintable(Difference(atHandlerEnd, closingPainted)), qPrintable(folder));
        return 1;
    }
    QStringList opened;
    for (const QString& face : facesAtPaint)
        if (!facesBefore.contains(face)) opened << face;
    if (!opened.isEmpty()) {
        std::fprintf(stderr, "the time-out opened a face before the closing screen's first paint: %s\n",
                     qPrintable(opened.join(QStringLiteral(", "))));
        return 1;
    }
    return 0;
}
