// Small X11 helpers for the end-to-end test:
//   e2e_xtool dock            a panel at the bottom of the screen (_NET_WM_WINDOW_TYPE_DOCK), in
//                             pure green; prints its window id and runs until killed
//   e2e_xtool viewable <id>   prints 1 when the window is viewable, 0 when not
//   e2e_xtool group           prints the locked keyboard group (0 first layout, 1 second)
//   e2e_xtool lock <group>    locks a keyboard group
//   e2e_xtool maximized <id>  prints 1 when the window manager has the window maximized both ways
//   e2e_xtool maximize <id> <0|1>
//                             asks the window manager to restore or maximize the window
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Dock(Display* d) {
    const int screen = DefaultScreen(d);
    const int width = DisplayWidth(d, screen);
    const int height = DisplayHeight(d, screen);
    const int panel = 32;
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, height - panel,
                                         static_cast<unsigned>(width), panel, 0, 0, 0x00ff00);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // The strut keeps maximized windows above the panel, as a desktop's taskbar does.
    const long strut[4] = {0, 0, 0, panel};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XStoreName(d, w, "e2e-dock");
    XMapWindow(d, w);
    XSync(d, False);
    std::printf("%lu\n", w);
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
    }
}

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

bool Maximized(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int both = 0;
    if (XGetWindowProperty(d, w, AtomOf(d, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] == AtomOf(d, "_NET_WM_STATE_MAXIMIZED_VERT") ||
                atoms[i] == AtomOf(d, "_NET_WM_STATE_MAXIMIZED_HORZ"))
                ++both;
        XFree(data);
    }
    return both == 2;
}

void Maximize(Display* d, Window w, bool on) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = AtomOf(d, "_NET_WM_STATE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // add, remove
    e.xclient.data.l[1] = static_cast<long>(AtomOf(d, "_NET_WM_STATE_MAXIMIZED_VERT"));
    e.xclient.data.l[2] = static_cast<long>(AtomOf(d, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    if (argc >= 2 && std::strcmp(argv[1], "dock") == 0) return Dock(d);
    if (argc >= 3 && std::strcmp(argv[1], "viewable") == 0) {
        XWindowAttributes a{};
        const Window w = std::strtoul(argv[2], nullptr, 0);
        std::printf("%d\n", XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "group") == 0) {
        XkbStateRec state{};
        XkbGetState(d, XkbUseCoreKbd, &state);
        std::printf("%d\n", state.locked_group);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "lock") == 0) {
        XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(std::atoi(argv[2])));
        XSync(d, False);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "maximized") == 0) {
        std::printf("%d\n", Maximized(d, std::strtoul(argv[2], nullptr, 0)) ? 1 : 0);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "maximize") == 0) {
        Maximize(d, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]) != 0);
        return 0;
    }
    std::fprintf(stderr, "usage: e2e_xtool dock | viewable <window> | group | lock <group> | maximized <window> |"
                         " maximize <window> <0|1>\n");
    return 2;
}
