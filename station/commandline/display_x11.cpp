// Whether a window can be opened on Linux: Qt ends the program when its platform finds no display,
// so the display is looked for first, the way the platform would.
#include "commandline.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>

#include <X11/Xlib.h>

namespace station {

namespace {

bool X11DisplayAvailable() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

bool WaylandDisplayAvailable() {
    QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!QDir::isAbsolutePath(socket)) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        socket = runtime + u'/' + socket;
    }
    return QFileInfo::exists(socket);
}

}  // namespace

bool GraphicalSessionAvailable() {
    // QT_QPA_PLATFORM may name several platforms, tried in turn ("wayland;xcb").
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    const QList<QByteArray> platforms =
        chosen.isEmpty() ? QList<QByteArray>{"xcb", "wayland"} : chosen.split(';');
    for (const QByteArray& platform : platforms) {
        const QByteArray name = platform.split(':').value(0).trimmed();
        if (name == "xcb") {
            if (X11DisplayAvailable()) return true;
        } else if (name.startsWith("wayland")) {
            if (WaylandDisplayAvailable()) return true;
        } else if (!name.isEmpty()) {
            // offscreen, minimal, vnc, a framebuffer: nothing to look for.
            return true;
        }
    }
    return false;
}

}  // namespace station
