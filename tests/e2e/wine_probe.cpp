// What the Windows end-to-end test asks the Windows desktop about, from a process of its own in
// the same wine desktop as the station: one command per line on standard input, one answer line
// on standard output.
//   taskbar            "shown x y w h", "hidden x y w h" or "none"
//   cursor             "x y"
//   screen             "w h" of the primary screen
//   window TITLE       the visible top-level window with exactly that title: "x y w h" or "none"
//   client TITLE       the client area of that window on the screen: "x y w h" or "none"
//   foreground         the title of the foreground window
//   close TITLE        asks that window to close (WM_CLOSE): "ok" or "none"
//   quit
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string Rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
           " " + std::to_string(r.bottom - r.top);
}

std::wstring Title(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (IsWindowVisible(window) && Title(window) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindVisible(const std::string& title) {
    Search search{Wide(title)};
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string Answer(const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string{} : line.substr(space + 1);
    if (command == "taskbar") {
        HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
        if (tray == nullptr) return "none";
        return std::string(IsWindowVisible(tray) ? "shown " : "hidden ") + Rect(tray);
    }
    if (command == "cursor") {
        POINT p{};
        GetCursorPos(&p);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    if (command == "screen") {
        return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " +
               std::to_string(GetSystemMetrics(SM_CYSCREEN));
    }
    if (command == "window") {
        HWND window = FindVisible(argument);
        return window != nullptr ? Rect(window) : "none";
    }
    if (command == "client") {
        HWND window = FindVisible(argument);
        if (window == nullptr) return "none";
        RECT r{};
        GetClientRect(window, &r);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        return std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(r.right) +
               " " + std::to_string(r.bottom);
    }
    if (command == "foreground") {
        HWND window = GetForegroundWindow();
        return window != nullptr ? Utf8(Title(window)) : "-";
    }
    if (command == "close") {
        HWND window = FindVisible(argument);
        if (window == nullptr) return "none";
        PostMessageW(window, WM_CLOSE, 0, 0);
        return "ok";
    }
    return "unknown";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit") break;
        std::fputs((Answer(line) + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
