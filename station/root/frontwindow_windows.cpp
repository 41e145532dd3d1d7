// The running station's window on Windows: the visible top-level window of that process with the
// station's title.
#include <windows.h>

#include <string>

#include "singlestation.h"

namespace station {

namespace {

struct Search {
    DWORD pid = 0;
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid) return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    if (search->title != text) return TRUE;
    search->found = hwnd;
    return FALSE;
}

}  // namespace

bool BringStationWindowToFront(qint64 pid, const QString& title) {
    Search search;
    search.pid = static_cast<DWORD>(pid);
    search.title = title.toStdWString();
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return false;
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    // A program the user has just started may hand the foreground on.
    SetForegroundWindow(search.found);
    return true;
}

}  // namespace station
