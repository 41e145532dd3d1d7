#include "terminal.h"

#include <io.h>
#include <windows.h>

namespace station {

namespace {
HANDLE g_console = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;
}  // namespace

EchoOff::EchoOff(std::FILE* input) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    // GetConsoleMode fails for anything but a console: pipes and files are read as they are.
    if (g_console != INVALID_HANDLE_VALUE || handle == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(handle, &g_savedMode))
        return;
    g_console = handle;
    m_active = SetConsoleMode(handle, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

EchoOff::~EchoOff() {
    if (g_console == INVALID_HANDLE_VALUE) return;
    SetConsoleMode(g_console, g_savedMode);
    g_console = INVALID_HANDLE_VALUE;
}

}  // namespace station
