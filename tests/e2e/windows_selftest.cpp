// Self-test of the Windows backend on a real user32 and winmm (run under wine): the taskbar
// lookup with hide and show, also on a fatal end; the two items of the system menu; the pointer
// read back with GetCursorPos; a sound from memory that plays while the program goes on.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "station/workstation/pointer.h"
#include "station/workstation/windows_workstation.h"

#include "pcm_wav.h"

namespace {

// Failures only add up here, so one failed check does not stop the later ones; main turns any
// nonzero count into exit code 1.
int g_failures = 0;

void Check(bool ok, const char* what, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.empty() ? "" : ": ",
                detail.c_str());
    if (!ok) ++g_failures;
}

// Every message goes to the default handling, so nothing in the test's own windows hides or shows
// the taskbar when a session message arrives.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Empties the queue without blocking. PeekMessageA also delivers messages sent from other
// processes, which TestFatalEnd depends on when the taskbar is a window of this thread.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

HWND MakeWindow(const char* className, DWORD style, DWORD exStyle) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    // The result is not looked at: registering a name twice in one process fails, and
    // CreateWindowExA then uses the class registered first.
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(exStyle, className, "", style, 0, 0, 640, 30, nullptr, nullptr,
                             wc.hInstance, nullptr);
    Pump();
    return w;
}

// The taskbar the desktop has, or one of our own where it has none.
HWND Taskbar() {
    // The search goes by class name and accepts any title. A substitute made by one test is
    // therefore found again by the next instead of being made twice.
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray == nullptr) {
        tray = MakeWindow("Shell_TrayWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW);
    }
    return tray;
}

void TestTaskbar() {
    HWND tray = Taskbar();
    Check(tray != nullptr, "taskbar window found");
    ShowWindow(tray, SW_SHOW);
    {
        // Handle 0 means there is no main window to listen to, so the last hide in this block can
        // only be undone by the destructor.
        station::WindowsWorkstation ws(0, {});
        ws.HideTaskbar();
        Check(!IsWindowVisible(tray), "HideTaskbar hides it");
        ws.ShowTaskbar();
        Check(IsWindowVisible(tray) != 0, "ShowTaskbar shows it");
        // Left hidden on purpose: the closing brace destroys the backend, and the next check needs
        // something for it to undo.
        ws.HideTaskbar();
    }
    Check(IsWindowVisible(tray) != 0, "a backend that goes while it is hidden shows it again");

    // The session ends: Windows ends the process without closing the main window.
    HWND main = MakeWindow("OrvidSession", WS_OVERLAPPEDWINDOW, 0);
    // This backend gets a real window, because the session messages below are sent to that handle.
    // The window has to exist before the constructor runs.
    station::WindowsWorkstation ws(reinterpret_cast<std::uintptr_t>(main), {});
    ws.HideTaskbar();
    // SendMessageA to a window of the same thread returns only after the message is handled, so
    // the check can follow without a pump.
    SendMessageA(main, WM_QUERYENDSESSION, 0, 0);
    Check(!IsWindowVisible(tray), "only asking whether the session may end keeps it hidden");
    SendMessageA(main, WM_ENDSESSION, TRUE, 0);
    Check(IsWindowVisible(tray) != 0, "the end of the session shows it again");
    // The step before has shown the taskbar again, so it must be hidden anew before the called-off
    // end (wParam FALSE) can be tested.
    ws.HideTaskbar();
    SendMessageA(main, WM_ENDSESSION, FALSE, 0);
    Check(!IsWindowVisible(tray), "a session end that was called off keeps it hidden");
    ws.ShowTaskbar();
    DestroyWindow(main);
}

// A second copy of this program hides the taskbar and dies of an exception nobody catches.
void TestFatalEnd(const char* self) {
    HWND tray = Taskbar();
    ShowWindow(tray, SW_SHOW);
    // The quotes keep a path with spaces in one piece, so that "--die" arrives as argv[1], where
    // main looks for it.
    std::string command = std::string("\"") + self + "\" --die";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        Check(false, "start the dying station", std::to_string(GetLastError()));
        return;
    }
    // The taskbar is our window: its messages from the other process need our pump.
    bool sawHidden = false;
    // Each turn ends when the process exits, a message arrives or 10 ms pass. The 3000 turns limit
    // the wait to about 30 s, and each one pumps before it samples the visibility.
    for (int i = 0; i < 3000; ++i) {
        if (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        Pump();
        if (!IsWindowVisible(tray)) sawHidden = true;
    }
    Pump();
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A process still running after the loop reports STILL_ACTIVE, and a failed query leaves the 0
    // set above; both count as a failure.
    Check(code != 0 && code != STILL_ACTIVE, "the station died", std::to_string(code));
    Check(sawHidden, "the dying station had hidden the taskbar");
    Check(IsWindowVisible(tray) != 0, "the taskbar is back after the fatal end");
}

int Die() {
    // Without these flags Windows could put up an error box, and the process would wait for a
    // click instead of ending.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Whether this object is destroyed when an exception finds no handler is left to the
    // implementation, so its destructor alone is no guarantee that the taskbar returns.
    station::WindowsWorkstation ws(0, {});
    ws.HideTaskbar();
    // The parent samples about every 10 ms, so 300 ms gives it ample chances to see the taskbar
    // hidden.
    Sleep(300);
    // Nothing catches it: std::terminate.
    throw std::runtime_error("fault in the station");
}

void TestSystemMenu() {
    HWND main = MakeWindow("OrvidMain", WS_OVERLAPPEDWINDOW, 0);
    // With FALSE, GetSystemMenu gives the window its own copy of the menu. The count has to be
    // taken before AddAboutCommand to serve as the baseline.
    HMENU menu = GetSystemMenu(main, FALSE);
    const int before = GetMenuItemCount(menu);
    station::WindowsWorkstation ws(reinterpret_cast<std::uintptr_t>(main), {});
    ws.AddAboutCommand();
    menu = GetSystemMenu(main, FALSE);
    const int after = GetMenuItemCount(menu);
    Check(before > 0 && after == before + 2, "two items appended",
          std::to_string(before) + " -> " + std::to_string(after));

    MENUITEMINFOA sep{};
    sep.cbSize = sizeof sep;
    sep.fMask = MIIM_FTYPE | MIIM_ID;
    // TRUE selects by position, counted from 0: if 7 items become 9, the new ones are at 7 and 8.
    // Both carry the id 1025, so a lookup by id could not tell them apart.
    GetMenuItemInfoA(menu, static_cast<UINT>(after - 2), TRUE, &sep);
    Check((sep.fType & MFT_SEPARATOR) != 0 && sep.wID == 1025, "separator with 1025 second to last",
          std::to_string(sep.fType) + "/" + std::to_string(sep.wID));

    wchar_t text[64] = {};
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = sizeof text / sizeof text[0];
    GetMenuItemInfoW(menu, static_cast<UINT>(after - 1), TRUE, &item);
    const wchar_t expected[] = L"\u041E \u043F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0435";
    Check(item.wID == 1025 && (item.fType & MFT_SEPARATOR) == 0 && std::wcscmp(text, expected) == 0,
          "\"About\" item (UTF-16, whatever the code page) with 1025 last", std::to_string(item.wID));
    DestroyWindow(main);
}

// Windows maps a normalised coordinate to the pixel dx * W / 65536, cut to a whole pixel; the
// pointer lands there, within a pixel of the one asked for.
void TestPointer() {
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    station::WindowsWorkstation ws(0, {});
    const POINT targets[] = {{1000, 120}, {0, 0}, {w - 1, h - 1}, {w / 2, h / 3}, {7, h - 5}};
    for (const POINT& t : targets) {
        // A small screen lacks some targets; at 800 pixels wide, for example, x = 1000 is left
        // out.
        if (t.x < 0 || t.x >= w || t.y < 0 || t.y >= h) continue;
        const auto n = station::NormalisePointer(static_cast<std::uint16_t>(t.x),
                                                 static_cast<std::uint16_t>(t.y), w, h);
        // On a 1024 pixel wide screen x = 1000 becomes 63999, and 63999 * 1024 / 65536 = 999.98 is
        // cut to 999. That is why the check below allows one pixel of difference.
        const long expectedX = static_cast<long>(n.dx * w / 65536);
        const long expectedY = static_cast<long>(n.dy * h / 65536);
        ws.MovePointer(static_cast<std::uint16_t>(t.x), static_cast<std::uint16_t>(t.y));
        Pump();
        // No expected position is negative, so a failed GetCursorPos cannot pass as a hit.
        POINT p{-1, -1};
        GetCursorPos(&p);
        Check(p.x == expectedX && p.y == expectedY && std::abs(p.x - t.x) <= 1 &&
                  std::abs(p.y - t.y) <= 1,
              "pointer read back",
              std::to_string(w) + "x" + std::to_string(h) + " asked " + std::to_string(t.x) + "," +
                  std::to_string(t.y) + " normalised " + std::to_string(n.dx) + "," +
                  std::to_string(n.dy) + " got " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    if (w == 1024 && h == 768) {
        const auto n = station::NormalisePointer(1000, 120, w, h);
        Check(n.dx == 63999 && n.dy == 10240, "1024x768: (1000,120) is (63999,10240)");
    }
}

// Two seconds of a 440 Hz tone.
std::vector<std::uint8_t> Tone() { return testsound::ToneWav(22050, 2.0); }

// True while this process plays a sound: with SND_NOSTOP, PlaySound refuses to start another.
bool SoundPlaying() {
    static const std::vector<std::uint8_t> probe = Tone();
    if (!PlaySoundA(reinterpret_cast<LPCSTR>(probe.data()), nullptr,
                    SND_MEMORY | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP))
        return true;
    PlaySoundA(nullptr, nullptr, 0);
    return false;
}

// How long PlayCue takes to return is measured by bench/windows/cue.sh; here, what it does.
void TestSound() {
    std::vector<std::string> asked;
    station::WindowsWorkstation ws(0, [&](const std::string& name) {
        asked.push_back(name);
        return name == "ID_start" ? Tone() : std::vector<std::uint8_t>{};
    });
    ws.PlayCue("ID_start");
    ws.PlayCue("ID_start");  // cuts off the first one
    ws.PlayCue("ID_none");   // no such sound: nothing, and the one playing goes on
    // A player that returned only at the end of its sound would have nothing playing here. Without
    // a sound device nothing plays at all.
    if (waveOutGetNumDevs() > 0)
        Check(SoundPlaying(), "the cue plays on once PlayCue has returned, a missing one stops nothing");
    else
        std::printf("skip no sound device: whether the cue plays on\n");
    Check(asked.size() == 3 && asked[0] == "ID_start" && asked[2] == "ID_none",
          "each cue asked for by name");
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the tests; otherwise the child would run them too and start children of its
    // own.
    if (argc > 1 && std::strcmp(argv[1], "--die") == 0) return Die();
    TestTaskbar();
    TestFatalEnd(argv[0]);
    TestSystemMenu();
    TestPointer();
    TestSound();
    std::printf("%s\n", g_failures == 0 ? "all passed" : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
