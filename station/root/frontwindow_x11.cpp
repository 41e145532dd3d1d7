// The running station's window on an X11 desktop: the client window of that process
// (_NET_WM_PID) with the station's title (_NET_WM_NAME), activated through the window manager
// (_NET_ACTIVE_WINDOW, which also brings back a minimized window), or raised and focused where no
// window manager runs. The X headers stay in this file: their macros clash with Qt's names.
#include <QByteArray>
#include <vector>

#include "singlestation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace station {

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// A property of 32-bit items; empty when the window has none.
std::vector<unsigned long> Items(Display* d, ::Window w, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

QByteArray Utf8Name(Display* d, ::Window w) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray name;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &actual, &format, &count, &after, &data) == Success &&
        data && format == 8)
        name = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(count));
    if (data) XFree(data);
    return name;
}

}  // namespace

bool BringStationWindowToFront(qint64 pid, const QString& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    const ::Window root = DefaultRootWindow(d);
    // The window manager's list of client windows; without one, the children of the root.
    std::vector<unsigned long> candidates = Items(d, root, "_NET_CLIENT_LIST", XA_WINDOW);
    const bool managed = !Items(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    if (candidates.empty()) {
        ::Window parent = 0, rootReturn = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children) {
            candidates.assign(children, children + count);
            XFree(children);
        }
    }
    const QByteArray wanted = title.toUtf8();
    ::Window found = 0;
    for (unsigned long w : candidates) {
        const std::vector<unsigned long> owner = Items(d, w, "_NET_WM_PID", XA_CARDINAL);
        if (owner.empty() || static_cast<qint64>(owner.front()) != pid) continue;
        if (Utf8Name(d, w) != wanted) continue;
        found = w;
        break;
    }
    if (found) {
        if (managed) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = found;
            event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;  // asked for by the user, as a pager would
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XMapRaised(d, found);
            XSetInputFocus(d, found, RevertToParent, CurrentTime);
        }
        XSync(d, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return found != 0;
}

}  // namespace station
