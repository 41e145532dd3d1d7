#include "platformbackends.h"

#include "windows_workstation.h"

namespace station {

std::unique_ptr<exam::Workstation> MakeX11Backend(WorkstationHost&, SoundSource) { return nullptr; }

std::unique_ptr<exam::Workstation> MakeWindowsBackend(WorkstationHost& host, SoundSource sounds) {
    return std::make_unique<WindowsWorkstation>(host.NativeWindowHandle(), std::move(sounds));
}

}  // namespace station
