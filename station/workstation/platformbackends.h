#pragma once

// The workstation backends of the platform the program is built for: one file per platform
// (platformbackends_x11.cpp, platformbackends_windows.cpp), chosen in CMakeLists.txt. Each gives
// nothing for the backends its platform cannot run.

#include <memory>

#include "workstation.h"

namespace station {

std::unique_ptr<exam::Workstation> MakeX11Backend(WorkstationHost& host, SoundSource sounds);
std::unique_ptr<exam::Workstation> MakeWindowsBackend(WorkstationHost& host, SoundSource sounds);

}  // namespace station
