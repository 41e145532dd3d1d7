// The application's real error box, shown by the station as the program wires it (station/root:
// its own sign-in from the user's settings, its own results archive), on the platform Qt is given
// (the xcb platform of a real X server with a window manager in the test), with no hook in
// between. The settings name a user without a password, so the sign-in is closed and says so as
// soon as the examinee's screen comes up. The box is read as the user meets it: its caption, its
// text, its icon and button, the title the X server keeps for the window manager's title bar,
// beside the application's title; then it is closed by a real Enter key through the X server
// (xdotool), and the station goes on.
//   station_errorbox <work folder>
// Exits 0 when all is as it should be, 1 with what was not, 77 without xdotool.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/window/mainform.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what, const QString& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

bool WaitFor(const std::function<bool()>& done, qint64 ms = 60000) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The title of an X window as the window manager reads it (_NET_WM_NAME, in UTF-8), read on a
// connection of its own.
QString XTitle(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return QStringLiteral("(no X display)");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    XCloseDisplay(display);
    return title;
}

struct SeenBox {
    QString caption, text, xTitle;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool overStation = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: station_errorbox <work folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir(folder).removeRecursively();
    const QString settings = folder + QStringLiteral("/config/ORVID/ORVID-Figure.conf");
    if (!QDir().mkpath(folder + QStringLiteral("/config/ORVID"))) return 1;
    {
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly) || file.write("[SignIn]\nUserName=operator\n") < 0) return 1;
    }
    // The station reads its sign-in from the user's settings, here the folder's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));

    QApplication app(argc, argv);
    station::PrepareApplication(app);
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        std::printf("SKIPPED: xdotool is not installed (scripts/setup.sh installs it)\n");
        return 77;
    }

    station::StationParts parts;
    parts.archive = archive::ArchiveConfig{folder + "/results.sqlite", folder + "/reports", folder + "/fallback"};
    station::Station station(std::move(parts));
    station.Show();
    if (!QTest::qWaitForWindowExposed(&station.Form(), 60000)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }

    // The box runs a loop of its own: it is watched from a timer, and closed by a key once it has
    // the X input focus.
    std::optional<SeenBox> seen;
    bool keySent = false;
    bool forced = false;
    bool unfocused = false;
    QElapsedTimer sinceShown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || keySent || !box->isVisible()) return;
        if (!sinceShown.isValid()) sinceShown.start();
        if (!box->isActiveWindow()) {
            // A box that never gets the input focus cannot be closed by a key.
            if (sinceShown.elapsed() > 30000) {
                unfocused = forced = true;
                box->reject();
            }
            return;
        }
        seen = SeenBox{box->windowTitle(), box->text(), XTitle(box->winId()), box->icon(), box->standardButtons(),
                       box->parentWidget() == &station.Form()};
        keySent = true;
        QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Return")});
        // A box the key did not close is closed here after a while, so that the test ends.
        QTimer::singleShot(30000, box, [&forced, box] {
            forced = true;
            box->reject();
        });
    });
    watch.start(50);

    station.Form().SystemCommand(exam::AboutCommandId);
    station.About().OkButton()->click();
    // The sign-in is checked on a thread of its own; its message comes once it is done.
    if (!WaitFor([&] { return seen.has_value() || unfocused; }, 120000) || unfocused) {
        Check(false, "the error box was shown and got the input focus");
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        return 1;
    }
    Check(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 30000) && !forced,
          "Enter closes the box");

    const QString title = QStringLiteral("ORVID-Figure");
    Check(seen->caption == title, "the caption is the application's title", seen->caption);
    Check(QApplication::applicationName() == title, "the application's title", QApplication::applicationName());
    Check(seen->xTitle == title, "the title bar shows it", seen->xTitle);
    const QString start = QStringLiteral("Настройки входа повреждены (");
    const QString file = QStringLiteral("Файл настроек: %1.").arg(settings);
    const QString end = QStringLiteral("или orvid-figure --clear-sign-in (вход с пустыми полями).");
    Check(seen->text.startsWith(start) && seen->text.contains(file) && seen->text.endsWith(end),
          "the text says what is damaged, where and what to do", seen->text);
    Check(seen->icon == QMessageBox::Critical, "an error icon");
    Check(seen->buttons == QMessageBox::Ok, "one button, OK");
    Check(seen->overStation, "over the station's window");
    // The station goes on: its window is there, the sign-in stays closed.
    Check(station.Form().isVisible() && station.Exam().Stage() == 0, "the station stays at its sign-in",
          QString::number(station.Exam().Stage()));
    std::printf("%s\n", g_failures == 0 ? "all passed" : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
