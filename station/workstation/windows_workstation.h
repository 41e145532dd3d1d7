#pragma once

// The workstation measures on Windows, through user32 and winmm. Free of Qt: the main window
// arrives as its native handle, the sounds as WAV bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "exam/ports.h"
#include "workstation.h"

namespace station {

class WindowsWorkstation final : public exam::Workstation {
public:
    // `mainWindow` is the HWND of the main window.
    WindowsWorkstation(std::uintptr_t mainWindow, SoundSource sounds);
    // Stops a sound still playing and brings back a taskbar still hidden.
    ~WindowsWorkstation() override;
    WindowsWorkstation(const WindowsWorkstation&) = delete;
    WindowsWorkstation& operator=(const WindowsWorkstation&) = delete;

    // PlaySoundA from memory, asynchronously; a new cue cuts off the one still playing.
    void PlayCue(const std::string& name) override;
    // LoadKeyboardLayoutA with KLF_ACTIVATE.
    void SetKeyboardLayout(const std::string& layoutCode) override;
    // ShowWindow on the first window of the class "Shell_TrayWnd", SW_HIDE / SW_SHOW. While it is
    // hidden, a fatal end of the process (an unhandled exception, std::terminate, abort) or the
    // end of the session (WM_ENDSESSION to the main window) shows it again on the way out.
    void HideTaskbar() override;
    void ShowTaskbar() override;
    // mouse_event with MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE in normalised coordinates.
    void MovePointer(std::uint16_t x, std::uint16_t y) override;
    // A separator and "О программе" (command 1025) at the end of the main window's system menu,
    // in UTF-16.
    void AddAboutCommand() override;

private:
    std::uintptr_t m_mainWindow;
    SoundSource m_sounds;
    // PlaySoundA reads an asynchronous sound from this memory while it plays.
    std::vector<std::uint8_t> m_playing;
};

}  // namespace station
