#pragma once

// What differs between desktops in the station's windows: how a border is held fixed and which
// native messages the main window answers. One file per platform, chosen by the build:
// windowplatform_windows.cpp, windowplatform_x11.cpp, and windowplatform_other.cpp where
// neither applies.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace station {

class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;
    // The main window's border: a single line that cannot be dragged, while the window can still
    // be minimized, maximized and restored, when restored at `normalSize`. Called once the
    // window is shown.
    virtual void FixMainWindowBorder(QWidget& window, QSize normalSize) = 0;
    // The About window's border: fixed, with only a close button where the desktop allows it.
    virtual void FixDialogBorder(QWidget& dialog) = 0;
    // A native message of the main window; true when it must not get the default handling.
    virtual bool NativeEvent(const QByteArray& eventType, void* message, qintptr* result) = 0;
    // Where the About command sits in the desktop's own window menu (Windows), it acts only with
    // Ctrl held while `needsCtrl` says so, as the station's own menu opens only with Ctrl then.
    virtual void GuardAboutCommand(std::function<bool()> needsCtrl) { (void)needsCtrl; }

    // A picture of the whole client area of `window`, drawn beforehand for a screen that must
    // show the moment it is due, kept by the display itself (an X server's pixmap) so that
    // showing it is a single copy there. False where the platform keeps none; the window's own
    // paint then shows that screen as usual.
    virtual bool KeepFrame(QWidget& window, const QImage& frame) {
        (void)window, (void)frame;
        return false;
    }
    // Puts the kept picture on the window at once, ahead of the window's own paint; false when
    // none is kept.
    virtual bool ShowKeptFrame(QWidget& window) {
        (void)window;
        return false;
    }
    // Reads the kept picture and the window's pixels once where the display holds them, so that
    // its memory for both is at hand when the picture is shown: memory untouched for minutes is
    // slow to reach again on some machines (virtual ones above all).
    virtual void WarmKeptFrame(QWidget& window) { (void)window; }
    virtual void DropKeptFrame() {}
};

// `onSystemCommand` receives every command of the main window's system menu.
std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)> onSystemCommand);

}  // namespace station
