// The station's windows on an X11 desktop: the window manager is told through the Motif hints
// (_MOTIF_WM_HINTS) which frame and which functions each window has. Elsewhere (offscreen,
// Wayland) nothing is done. The X headers stay in this file: their macros clash with Qt's names.
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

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

// A picture kept by the X server: a pixmap of the window's depth, copied onto the window with one
// request on the toolkit's own connection (so that it reaches the server before the window's own
// paint that follows it, and with no round trip).
class KeptFrame {
public:
    ~KeptFrame() { Drop(); }

    bool Keep(QWidget& window, const QImage& frame) {
        Drop();
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display* display = x11 ? x11->display() : nullptr;
        if (!display || frame.isNull()) return false;
        const auto drawable = static_cast<::Window>(window.winId());
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, drawable, &attributes) || !attributes.visual) return false;
        // The image's pixels are 0xffRRGGBB words, as a 24-bit true-colour window takes them.
        const QImage pixels = frame.convertToFormat(QImage::Format_RGB32);
        const Visual* visual = attributes.visual;
        if (attributes.depth != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
            visual->blue_mask != 0xff)
            return false;
        XImage* image = XCreateImage(display, attributes.visual, 24, ZPixmap, 0,
                                     const_cast<char*>(reinterpret_cast<const char*>(pixels.constBits())),
                                     static_cast<unsigned>(pixels.width()), static_cast<unsigned>(pixels.height()),
                                     32, static_cast<int>(pixels.bytesPerLine()));
        if (!image) return false;
        if (image->bits_per_pixel != 32) {
            image->data = nullptr;
            XDestroyImage(image);
            return false;
        }
        m_display = display;
        m_pixmap = XCreatePixmap(display, drawable, static_cast<unsigned>(pixels.width()),
                                 static_cast<unsigned>(pixels.height()), 24);
        XGCValues values{};
        values.graphics_exposures = False;
        m_gc = XCreateGC(display, m_pixmap, GCGraphicsExposures, &values);
        XPutImage(display, m_pixmap, m_gc, image, 0, 0, 0, 0, static_cast<unsigned>(pixels.width()),
                  static_cast<unsigned>(pixels.height()));
        image->data = nullptr;  // the QImage's
        XDestroyImage(image);
        m_size = pixels.size();
        // The server has the picture before it is needed: nothing of it is sent at the time.
        XSync(display, False);
        return true;
    }

    bool Show(QWidget& window) {
        if (!m_pixmap) return false;
        XCopyArea(m_display, m_pixmap, static_cast<::Window>(window.winId()), m_gc, 0, 0,
                  static_cast<unsigned>(m_size.width()), static_cast<unsigned>(m_size.height()), 0, 0);
        XFlush(m_display);
        return true;
    }

    // A column of pixels every 256 across the picture and the window: a row of 32-bit pixels
    // crosses a memory page at least every 1024 pixels, so every page of both is read.
    void Warm(QWidget& window) {
        if (!m_pixmap) return;
        const auto drawable = static_cast<::Window>(window.winId());
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, drawable, &attributes) || attributes.map_state != IsViewable) return;
        const int width = std::min(m_size.width(), attributes.width);
        const int height = std::min(m_size.height(), attributes.height);
        for (const Drawable source : {static_cast<Drawable>(m_pixmap), static_cast<Drawable>(drawable)})
            for (int x = 0; x < width; x += std::min(256, std::max(1, width - 1 - x))) {
                if (XImage* column = XGetImage(m_display, source, x, 0, 1, static_cast<unsigned>(height), AllPlanes,
                                               ZPixmap))
                    XDestroyImage(column);
                if (x == width - 1) break;
            }
    }

    void Drop() {
        if (!m_pixmap) return;
        // Without the application its connection to the server is gone, and the pixmap with it.
        if (!qGuiApp) {
            m_pixmap = 0;
            return;
        }
        XFreeGC(m_display, m_gc);
        XFreePixmap(m_display, m_pixmap);
        XFlush(m_display);
        m_pixmap = 0;
        m_gc = nullptr;
    }

private:
    Display* m_display = nullptr;
    Pixmap m_pixmap = 0;
    GC m_gc = nullptr;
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

    bool KeepFrame(QWidget& window, const QImage& frame) override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
        return m_frame.Keep(window, frame);
    }
    bool ShowKeptFrame(QWidget& window) override { return m_frame.Show(window); }
    void WarmKeptFrame(QWidget& window) override { m_frame.Warm(window); }
    void DropKeptFrame() override { m_frame.Drop(); }

private:
    KeptFrame m_frame;
};

}  // namespace

std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)>) {
    return std::make_unique<X11Platform>();
}

}  // namespace station
