#pragma once

// The workstation measures on an X11 desktop. Plain C++ over Xlib; the X11 headers stay in the
// .cpp, since their macros clash with Qt's names.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exam/ports.h"
#include "workstation.h"

namespace station {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class X11Workstation final : public exam::Workstation {
public:
    // The primary screen in X pixels; when not given, the whole X screen counts.
    using ScreenSource = std::function<ScreenRect()>;
    // Starts a sound by name without waiting for it.
    using CuePlayer = std::function<void(const std::string& name)>;

    // Opens a connection of its own to the display (`displayName` empty: $DISPLAY). Without a
    // display every measure does nothing.
    X11Workstation(WorkstationHost& host, const std::string& displayName, ScreenSource primaryScreen,
                   CuePlayer playCue);
    // Brings back docks still hidden.
    ~X11Workstation() override;
    X11Workstation(const X11Workstation&) = delete;
    X11Workstation& operator=(const X11Workstation&) = delete;

    void PlayCue(const std::string& name) override;
    // Locks the keyboard group whose layout is "us" (00000409) or "ru" (00000419); an identifier
    // without such a group changes nothing.
    void SetKeyboardLayout(const std::string& layoutCode) override;
    // Withdraws every mapped dock window (_NET_WM_WINDOW_TYPE_DOCK: panels, taskbars). Each one
    // also goes into this connection's save-set, so that the X server maps it again by itself
    // when the station's connection ends in any way, a killed process included.
    void HideTaskbar() override;
    // Maps again the docks that HideTaskbar withdrew.
    void ShowTaskbar() override;
    void MovePointer(std::uint16_t x, std::uint16_t y) override;
    // The window manager owns the window menu here: the command goes into the main window's own
    // menu instead.
    void AddAboutCommand() override;

    bool Connected() const;
    // The dock windows withdrawn and not yet brought back.
    std::vector<unsigned long> HiddenDocks() const;

private:
    struct Impl;
    WorkstationHost& m_host;
    ScreenSource m_primaryScreen;
    CuePlayer m_playCue;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace station
