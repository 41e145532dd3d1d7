#include "terminal.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace station {

namespace {
HANDLE g_console = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;

// Ctrl+C or the console's closing while the echo is off: the echo comes back before the
// program ends, or the prompt would go on hiding what is typed.
BOOL WINAPI RestoreEchoOnBreak(DWORD) {
    if (g_console != INVALID_HANDLE_VALUE) SetConsoleMode(g_console, g_savedMode);
    return FALSE;
}

bool Leads(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
}  // namespace

EchoOff::EchoOff(std::FILE* input) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    // GetConsoleMode fails for anything but a console: pipes and files are read as they are.
    if (g_console != INVALID_HANDLE_VALUE || handle == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(handle, &g_savedMode))
        return;
    g_console = handle;
    SetConsoleCtrlHandler(&RestoreEchoOnBreak, TRUE);
    m_active = SetConsoleMode(handle, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

EchoOff::~EchoOff() {
    if (g_console == INVALID_HANDLE_VALUE) return;
    SetConsoleMode(g_console, g_savedMode);
    g_console = INVALID_HANDLE_VALUE;
    SetConsoleCtrlHandler(&RestoreEchoOnBreak, FALSE);
}

ConsoleText::ConsoleText() {
    // A windowed program has no standard streams of its own: started from a command prompt, it
    // takes that prompt's console for those that lead nowhere. Redirections stay as they are.
    const bool in = Leads(STD_INPUT_HANDLE), out = Leads(STD_OUTPUT_HANDLE), err = Leads(STD_ERROR_HANDLE);
    if ((!in || !out || !err) && GetConsoleWindow() == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!in) std::freopen("CONIN$", "r", stdin);
        if (!out) std::freopen("CONOUT$", "w", stdout);
        if (!err) std::freopen("CONOUT$", "w", stderr);
    }
    // The program's text is UTF-8; a console's code page is the system's OEM one (866 on Russian
    // Windows) until told otherwise.
    m_inputCodePage = GetConsoleCP();
    m_outputCodePage = GetConsoleOutputCP();
    if (m_inputCodePage != 0) SetConsoleCP(CP_UTF8);
    if (m_outputCodePage != 0) SetConsoleOutputCP(CP_UTF8);
}

ConsoleText::~ConsoleText() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_inputCodePage != 0) SetConsoleCP(m_inputCodePage);
    if (m_outputCodePage != 0) SetConsoleOutputCP(m_outputCodePage);
}

}  // namespace station
