#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exam/ports.h"

namespace station {

// What a workstation backend needs of the main window.
class WorkstationHost {
public:
    virtual ~WorkstationHost() = default;
    // The platform's handle of the main window (HWND on Windows, the X window id on X11).
    virtual std::uintptr_t NativeWindowHandle() = 0;
    // Offers a command in the main window's own menu, for platforms where the window manager
    // owns the window menu; choosing it reaches the window's system-command handler with `id`.
    virtual void AddWindowMenuCommand(std::uint32_t id, const std::string& text) = 0;
};

// The WAV bytes of an embedded sound by name (matched without regard to case); empty when there
// is none.
using SoundSource = std::function<std::vector<std::uint8_t>(const std::string& name)>;

enum class WorkstationBackend { Recording, X11, Windows };

// The backend for a Qt platform name: "xcb" X11, "windows" Windows, anything else (offscreen,
// wayland, ...) the recording backend that does nothing.
WorkstationBackend BackendForPlatform(std::string_view platformName);

// The workstation measures of the platform the station runs on, chosen at run time from the Qt
// platform in use. The sounds are the station's embedded ones.
std::unique_ptr<exam::Workstation> CreateWorkstation(WorkstationHost& host);
std::unique_ptr<exam::Workstation> CreateWorkstation(WorkstationHost& host, SoundSource sounds);

// The backend where the platform offers none of the measures (offscreen, Wayland, no device):
// every operation does nothing and reports nothing, but what was asked is kept for tests.
class RecordingWorkstation : public exam::Workstation {
public:
    void PlayCue(const std::string& name) override { calls.push_back("PlayCue " + name); }
    void SetKeyboardLayout(const std::string& code) override {
        calls.push_back("SetKeyboardLayout " + code);
    }
    void HideTaskbar() override { calls.push_back("HideTaskbar"); }
    void ShowTaskbar() override { calls.push_back("ShowTaskbar"); }
    void MovePointer(std::uint16_t x, std::uint16_t y) override {
        calls.push_back("MovePointer " + std::to_string(x) + "," + std::to_string(y));
    }
    void AddAboutCommand() override { calls.push_back("AddAboutCommand"); }

    std::vector<std::string> calls;
};

}  // namespace station
