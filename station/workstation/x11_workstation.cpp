/*
 * Carries out the workstation measures over an Xlib connection of its own, opened in the
 * constructor and closed when Impl goes. Docks are found by window type, withdrawn and remembered
 * in Impl::hidden until ShowTaskbar maps them again. The keyboard layout is turned into a group
 * number, read from the root window's rules names or else from the keymap's symbols name. Methods
 * that send requests first check the display and put an ErrorTrap around the requests, since
 * windows of other programs can vanish at any moment.
 */
#include "x11_workstation.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// Xlib's macros that clash with names elsewhere.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Bool
#undef Status
#undef CursorShape
#undef Unsorted

#include <algorithm>
#include <optional>
#include <string_view>

#include "exam/constants.h"
#include "pointer.h"
#include "xkb_layouts.h"

namespace station {
namespace {

// Errors of our requests (a window that went away between two requests, say) are expected and
// ignored; the default handler would end the process.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_display(display) {
        // Errors arrive asynchronously: the sync delivers those of earlier requests to the earlier
        // handler before ours takes over.
        XSync(m_display, 0);
        m_previous = XSetErrorHandler(&Ignore);
    }
    ~ErrorTrap() {
        // Waits for the errors of requests made in this scope while Ignore is still installed. The
        // handler is shared by the whole process, so traps must end in the reverse order of their
        // start.
        XSync(m_display, 0);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }
    Display* m_display;
    XErrorHandler m_previous = nullptr;
};

// The 32-bit items of a property (window lists, atom lists).
std::vector<unsigned long> LongProperty(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> items;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 4096 items; a longer list is cut. On a type mismatch the server returns no
    // items, and the result is empty.
    if (XGetWindowProperty(d, w, property, 0, 4096, 0, type, &actualType, &actualFormat, &count,
                           &after, &data) == Success &&
        data != nullptr && actualType == type && actualFormat == 32) {
        // Xlib hands over format 32 items as longs, 8 bytes each on 64-bit Linux, so a cast to a
        // 32-bit type would misread them.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

// No value means a missing property or one of another type, as opposed to an empty text. The text
// is built from the count, so NULs inside it survive, which GroupOf relies on.
std::optional<std::string> StringProperty(Display* d, Window w, Atom property) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    if (XGetWindowProperty(d, w, property, 0, 4096, 0, XA_STRING, &actualType, &actualFormat,
                           &count, &after, &data) == Success &&
        data != nullptr && actualType == XA_STRING && actualFormat == 8) {
        text.emplace(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return text;
}

std::vector<Window> Children(Display* d, Window w) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    // A window without children gives a null list, and one that has gone gives 0; both end as an
    // empty result.
    if (XQueryTree(d, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
        result.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return result;
}

}  // namespace

struct X11Workstation::Impl {
    Display* display = nullptr;
    Window root = 0;
    int screen = 0;
    bool hasXTest = false;
    bool hasXkb = false;
    Atom clientList = 0, windowType = 0, dockType = 0, rulesNames = 0;
    // Docks withdrawn by HideTaskbar and not yet mapped again, each held once.
    std::vector<Window> hidden;

    ~Impl() {
        // Closing the connection makes the server act on its save-set. ShowTaskbar needs the
        // display, so it has to run earlier.
        if (display != nullptr) XCloseDisplay(display);
    }

    // Client windows that may be docks: the window manager's client list, the top-level
    // windows, and the windows inside the frames of a reparenting window manager.
    std::vector<Window> Candidates() const {
        std::vector<Window> windows;
        for (unsigned long w : LongProperty(display, root, clientList, XA_WINDOW)) {
            windows.push_back(static_cast<Window>(w));
        }
        for (Window top : Children(display, root)) {
            windows.push_back(top);
            for (Window inner : Children(display, top)) windows.push_back(inner);
        }
        // The same window can come from the client list and from the tree. Sorting brings equal
        // ids together, as std::unique drops only neighbours.
        std::sort(windows.begin(), windows.end());
        windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
        return windows;
    }

    bool IsMappedDock(Window w) const {
        const auto types = LongProperty(display, w, windowType, XA_ATOM);
        // A window may list several types; one match is enough. Without the property the list is
        // empty and the window is no dock.
        if (std::find(types.begin(), types.end(), dockType) == types.end()) return false;
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, w, &attributes) != 0 &&
               attributes.map_state != IsUnmapped;
    }

    std::optional<int> GroupOf(std::string_view layout) const {
        if (auto names = StringProperty(display, root, rulesNames)) {
            // rules, model, layouts, variants, options: separated by NULs.
            std::string_view rest(*names);
            // Drops the first two fields: "evdev\0pc105\0us,ru\0..." becomes "pc105\0us,ru\0..."
            // and then "us,ru\0...", of which the part up to the NUL is the layout list.
            for (int field = 0; field < 2 && !rest.empty(); ++field) {
                const std::size_t end = rest.find('\0');
                rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            }
            const std::string_view layouts = rest.substr(0, rest.find('\0'));
            // A layout list that is present decides alone: if it lacks the layout, the symbols
            // name is not tried.
            if (!layouts.empty()) return GroupInLayoutList(layouts, layout);
        }
        std::optional<int> group;
        XkbDescPtr keyboard = XkbAllocKeyboard();
        if (keyboard == nullptr) return group;
        if (XkbGetNames(display, XkbSymbolsNameMask, keyboard) == Success && keyboard->names &&
            keyboard->names->symbols != 0) {
            if (char* symbols = XGetAtomName(display, keyboard->names->symbols)) {
                group = GroupInSymbolsName(symbols, layout);
                XFree(symbols);
            }
        }
        XkbFreeKeyboard(keyboard, 0, 1);
        return group;
    }
};

X11Workstation::X11Workstation(WorkstationHost& host, const std::string& displayName,
                               ScreenSource primaryScreen, CuePlayer playCue)
    : m_host(host),
      m_primaryScreen(std::move(primaryScreen)),
      m_playCue(std::move(playCue)),
      m_impl(std::make_unique<Impl>()) {
    Impl& x = *m_impl;
    x.display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    // A null display marks the unconnected state that the other methods test for.
    if (x.display == nullptr) return;
    x.screen = DefaultScreen(x.display);
    x.root = RootWindow(x.display, x.screen);
    int event = 0, error = 0, major = 0, minor = 0;
    x.hasXTest = XTestQueryExtension(x.display, &event, &error, &major, &minor) != 0;
    int opcode = 0;
    // In these two the call takes the version this program was built with and returns the
    // server's. The XTest query has just overwritten them, so they must be set anew.
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    x.hasXkb = XkbQueryExtension(x.display, &opcode, &event, &error, &major, &minor) != 0;
    // With 0 as the last argument the server creates a missing atom, so a name nobody has used yet
    // still gets an id.
    x.clientList = XInternAtom(x.display, "_NET_CLIENT_LIST", 0);
    x.windowType = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", 0);
    x.dockType = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DOCK", 0);
    x.rulesNames = XInternAtom(x.display, "_XKB_RULES_NAMES", 0);
}

// The body runs while m_impl still holds the open display and the list of docks.
X11Workstation::~X11Workstation() { ShowTaskbar(); }

bool X11Workstation::Connected() const { return m_impl->display != nullptr; }

std::vector<unsigned long> X11Workstation::HiddenDocks() const {
    return {m_impl->hidden.begin(), m_impl->hidden.end()};
}

void X11Workstation::PlayCue(const std::string& name) {
    if (m_playCue) m_playCue(name);
}

void X11Workstation::SetKeyboardLayout(const std::string& layoutCode) {
    Impl& x = *m_impl;
    if (x.display == nullptr || !x.hasXkb) return;
    const std::string_view layout = XkbLayoutOfCode(layoutCode);
    if (layout.empty()) return;
    ErrorTrap trap(x.display);
    if (const auto group = x.GroupOf(layout)) {
        // For example "00000419" gives "ru", which is group 1 in the list "us,ru". The trap's
        // closing sync also sends the request out.
        XkbLockGroup(x.display, XkbUseCoreKbd, static_cast<unsigned int>(*group));
    }
}

void X11Workstation::HideTaskbar() {
    Impl& x = *m_impl;
    if (x.display == nullptr) return;
    ErrorTrap trap(x.display);
    for (Window w : x.Candidates()) {
        if (!x.IsMappedDock(w)) continue;
        // Into the save-set first: from here on the server restores the dock if we die.
        XAddToSaveSet(x.display, w);
        // Unlike a plain unmap, this also tells the window manager that the window is withdrawn.
        XWithdrawWindow(x.display, w, x.screen);
        // A dock its owner has mapped again is withdrawn by a second call, but not listed twice.
        if (std::find(x.hidden.begin(), x.hidden.end(), w) == x.hidden.end()) x.hidden.push_back(w);
    }
}

void X11Workstation::ShowTaskbar() {
    Impl& x = *m_impl;
    if (x.display == nullptr || x.hidden.empty()) return;
    ErrorTrap trap(x.display);
    for (Window w : x.hidden) {
        // Mapped before it leaves the save-set, so a connection lost in between still brings the
        // dock back. Errors for docks that have since closed are swallowed by the trap.
        XMapWindow(x.display, w);
        XRemoveFromSaveSet(x.display, w);
    }
    x.hidden.clear();
}

void X11Workstation::MovePointer(std::uint16_t px, std::uint16_t py) {
    Impl& x = *m_impl;
    if (x.display == nullptr) return;
    ScreenRect screen;
    if (m_primaryScreen) screen = m_primaryScreen();
    // Without a screen source the rectangle keeps its zero size, so it too falls back to the whole
    // X screen.
    if (screen.width <= 0 || screen.height <= 0) {
        screen = {0, 0, DisplayWidth(x.display, x.screen), DisplayHeight(x.display, x.screen)};
    }
    const NormalisedPoint n = NormalisePointer(px, py, screen.width, screen.height);
    // The screen's origin is added last, as the normalised value covers only its size: pixel 100
    // on a screen starting at x 1920 becomes 2020.
    const int targetX = screen.x + PixelFromNormalised(n.dx, screen.width);
    const int targetY = screen.y + PixelFromNormalised(n.dy, screen.height);
    ErrorTrap trap(x.display);
    if (x.hasXTest) {
        XTestFakeMotionEvent(x.display, x.screen, targetX, targetY, CurrentTime);
    } else {
        // No source window and the root as destination make the target absolute rather than
        // relative to the pointer.
        XWarpPointer(x.display, 0, x.root, 0, 0, 0, 0, targetX, targetY);
    }
}

void X11Workstation::AddAboutCommand() {
    m_host.AddWindowMenuCommand(exam::AboutCommandId, "О программе");
}

}  // namespace station
