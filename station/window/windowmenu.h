#pragma once

// The main window's own menu, for desktops where the window manager owns the window menu: the
// workstation backend puts its commands here, and a right-click opens it.

#include <QMenu>
#include <QPointer>
#include <functional>

#include "station/workstation/workstation.h"

class QWidget;

namespace station {

class WindowMenu final : public WorkstationHost {
public:
    // `onCommand` receives the number of a chosen command, as the window's system-command
    // handler receives a command of the system menu.
    WindowMenu(QWidget& window, std::function<void(std::uint32_t)> onCommand);

    // WorkstationHost
    std::uintptr_t NativeWindowHandle() override;
    void AddWindowMenuCommand(std::uint32_t id, const std::string& text) override;

    // A right-click at `globalPos`. The menu opens only while no examinee can be seated before
    // the screen (`examineeAway`: the blank sign-in screen) or with Ctrl held, so that a stray
    // click during the examination opens nothing. True when it opened.
    bool RightClick(const QPoint& globalPos, Qt::KeyboardModifiers modifiers, bool examineeAway);

    QMenu& Menu() { return m_menu; }

private:
    QWidget& m_window;
    std::function<void(std::uint32_t)> m_onCommand;
    QMenu m_menu;
};

}  // namespace station
