// The station's windows on an X11 desktop: the window manager is told through the Motif hints
// (_MOTIF_WM_HINTS) which frame and which functions each window has. Elsewhere (offscreen,
// Wayland) nothing is done. The X headers stay in this file: their macros clash with Qt's names.
#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "windowplatform.h"

namespace station {

namespace {

// The Motif window-manager hints, as window managers read them.
constexpr unsigned long HintsFunctions = 1, HintsDecorations = 2;
constexpr unsigned long FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32;
constexpr unsigned long DecorBorder = 2, DecorResizeHandle = 4, DecorTitle = 8, DecorMenu = 16,
                        DecorMinimize = 32, DecorMaximize = 64;

void SetMotifHints(QWidget& window, unsigned long functions, unsigned long decorations) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const long hints[5] = {static_cast<long>(HintsFunctions | HintsDecorations), static_cast<long>(functions),
                           static_cast<long>(decorations), 0, 0};
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, static_cast<::Window>(window.winId()), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XCloseDisplay(display);
}

class X11Platform final : public WindowPlatform {
public:
    void FixMainWindowBorder(QWidget& window) override {
        // No sizing handles and no resize by the border; moving, minimizing, maximizing and
        // closing stay. (Some window managers offer maximize only with resize: there the
        // function list keeps resize, which they refuse for a maximized window anyway.)
        SetMotifHints(window, FuncMove | FuncMinimize | FuncMaximize | FuncClose | MainWindowResize,
                      DecorBorder | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize);
    }

    void FixDialogBorder(QWidget& dialog) override {
        SetMotifHints(dialog, FuncMove | FuncClose, DecorBorder | DecorTitle | DecorMenu);
    }

    bool NativeEvent(const QByteArray&, void*, qintptr*) override { return false; }

    static constexpr unsigned long MainWindowResize = 0;
    static_assert(DecorResizeHandle == 4 && FuncResize == 2);
};

}  // namespace

std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)>) {
    return std::make_unique<X11Platform>();
}

}  // namespace station
