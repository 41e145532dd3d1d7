// The station's windows on an X11 desktop: the window manager is told through the Motif hints
// (_MOTIF_WM_HINTS) which frame and which functions each window has. Elsewhere (offscreen,
// Wayland) nothing is done. The X headers stay in this file: their macros clash with Qt's names.
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "windowplatform.h"

namespace station {

namespace {

// The Motif window-manager hints, as window managers read them.
constexpr unsigned long HintsFunctions = 1, HintsDecorations = 2;
constexpr unsigned long FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32;
constexpr unsigned long DecorBorder = 2, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32, DecorMaximize = 64;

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

// Some window managers (openbox among them) keep a sizing frame on a window that may be
// maximized, whatever the hints say. A restored window that has been resized anyway goes back to
// its own size at once.
class KeepNormalSize final : public QObject {
public:
    KeepNormalSize(QWidget& window, QSize size) : QObject(&window), m_window(window), m_size(size) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && Restored() && m_window.size() != m_size)
            QTimer::singleShot(0, this, [this] {
                if (Restored() && m_window.size() != m_size) m_window.resize(m_size);
            });
        return false;
    }

private:
    bool Restored() const {
        return !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }

    QWidget& m_window;
    QSize m_size;
};

class X11Platform final : public WindowPlatform {
public:
    void FixMainWindowBorder(QWidget& window, QSize normalSize) override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        // No border and no sizing handles, while the title bar keeps its menu, minimize,
        // maximize and close. The resize function stays in the list because window managers
        // such as openbox offer maximize only together with it.
        SetMotifHints(window, FuncMove | FuncResize | FuncMinimize | FuncMaximize | FuncClose,
                      DecorTitle | DecorMenu | DecorMinimize | DecorMaximize);
        window.installEventFilter(new KeepNormalSize(window, normalSize));
    }

    void FixDialogBorder(QWidget& dialog) override {
        SetMotifHints(dialog, FuncMove | FuncClose, DecorBorder | DecorTitle | DecorMenu);
    }

    bool NativeEvent(const QByteArray&, void*, qintptr*) override { return false; }
};

}  // namespace

std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)>) {
    return std::make_unique<X11Platform>();
}

}  // namespace station
