/*
 * Carries out the workstation measures through Win32 calls, with the taskbar as the one state that
 * outlives a call. HideTaskbar installs process-wide handlers and then raises a shared flag. The
 * handlers, the session-end subclass and the destructor each take the flag down by exchange, and
 * whichever finds it raised shows the taskbar. The constructor attaches the subclass to the main
 * window and the destructor detaches it.
 */
#include "windows_workstation.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <atomic>
#include <csignal>
#include <exception>

#include "exam/constants.h"
#include "pointer.h"

namespace station {
namespace {

constexpr const char* TaskbarClass = "Shell_TrayWnd";
constexpr UINT AtEnd = 0xFFFF;
// "О программе" in UTF-16: right on every Windows, whatever its ANSI code page.
constexpr const wchar_t* AboutItemText =
    L"\u041E \u043F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0435";

// Whether this process has the taskbar hidden; read by the handlers of a fatal end.
std::atomic<bool> g_taskbarHidden{false};
std::atomic<bool> g_guardsInstalled{false};
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
void (*g_previousAbort)(int) = SIG_DFL;

void ShowTaskbarWindow(int command) {
    if (HWND taskbar = FindWindowA(TaskbarClass, nullptr)) ShowWindow(taskbar, command);
}

void RestoreTaskbarOnFatalEnd() {
    // The exchange lets one caller see true, so a chain such as OnTerminate, abort, OnAbort shows
    // the taskbar once.
    if (g_taskbarHidden.exchange(false)) ShowTaskbarWindow(SW_SHOW);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    RestoreTaskbarOnFatalEnd();
    return g_previousFilter != nullptr ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
    RestoreTaskbarOnFatalEnd();
    if (g_previousTerminate != nullptr) g_previousTerminate();
    // A terminate handler must not return; this is reached when there was no earlier handler or it
    // came back.
    std::abort();
}

void OnAbort(int signal) {
    RestoreTaskbarOnFatalEnd();
    // The earlier disposition goes back before the raise, so the signal reaches it instead of this
    // handler again.
    std::signal(SIGABRT, g_previousAbort);
    std::raise(signal);
}

// The session ends: Windows ends the process soon after this message, without the main
// window's close.
constexpr UINT_PTR SessionEndSubclassId = 0x4F52;

LRESULT CALLBACK WatchSessionEnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR, DWORD_PTR) {
    // A FALSE wParam means the session end was called off, and the taskbar stays hidden.
    if (message == WM_ENDSESSION && wParam != FALSE) RestoreTaskbarOnFatalEnd();
    return DefSubclassProc(window, message, wParam, lParam);
}

void InstallFatalEndGuards() {
    // A second installation would save our own handlers as the previous ones, and they would then
    // call themselves without end.
    if (g_guardsInstalled.exchange(true)) return;
    g_previousFilter = SetUnhandledExceptionFilter(&OnUnhandledException);
    g_previousTerminate = std::set_terminate(&OnTerminate);
    g_previousAbort = std::signal(SIGABRT, &OnAbort);
}

}  // namespace

WindowsWorkstation::WindowsWorkstation(std::uintptr_t mainWindow, SoundSource sounds)
    : m_mainWindow(mainWindow), m_sounds(std::move(sounds)) {
    if (m_mainWindow != 0) {
        // Subclassing works only from the thread that owns the window.
        SetWindowSubclass(reinterpret_cast<HWND>(m_mainWindow), &WatchSessionEnd,
                          SessionEndSubclassId, 0);
    }
}

WindowsWorkstation::~WindowsWorkstation() {
    if (m_mainWindow != 0) {
        RemoveWindowSubclass(reinterpret_cast<HWND>(m_mainWindow), &WatchSessionEnd,
                             SessionEndSubclassId);
    }
    // Runs before the members go, since the sound reads m_playing.
    if (!m_playing.empty()) PlaySoundA(nullptr, nullptr, 0);
    if (g_taskbarHidden.exchange(false)) ShowTaskbarWindow(SW_SHOW);
}

void WindowsWorkstation::PlayCue(const std::string& name) {
    // Calling an empty std::function throws, hence the test. An unknown sound gives no bytes and
    // leaves the current one playing.
    std::vector<std::uint8_t> bytes = m_sounds ? m_sounds(name) : std::vector<std::uint8_t>{};
    if (bytes.empty()) return;
    // The sound still playing reads the old memory: stop it before that memory goes.
    if (!m_playing.empty()) PlaySoundA(nullptr, nullptr, 0);
    m_playing = std::move(bytes);
    // The pointer is taken after the move, from the buffer that stays alive. SND_NODEFAULT keeps
    // Windows from playing its default sound on failure.
    PlaySoundA(reinterpret_cast<LPCSTR>(m_playing.data()), nullptr,
               SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void WindowsWorkstation::SetKeyboardLayout(const std::string& layoutCode) {
    LoadKeyboardLayoutA(layoutCode.c_str(), KLF_ACTIVATE);
}

void WindowsWorkstation::HideTaskbar() {
    InstallFatalEndGuards();
    if (HWND taskbar = FindWindowA(TaskbarClass, nullptr)) {
        // Raised before the window is hidden, so that a fatal end between the two lines still
        // shows it. With no taskbar found the flag stays down.
        g_taskbarHidden = true;
        ShowWindow(taskbar, SW_HIDE);
    }
}

void WindowsWorkstation::ShowTaskbar() {
    g_taskbarHidden = false;
    ShowTaskbarWindow(SW_SHOW);
}

void WindowsWorkstation::MovePointer(std::uint16_t x, std::uint16_t y) {
    const NormalisedPoint n =
        NormalisePointer(x, y, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(n.dx),
                static_cast<DWORD>(n.dy), 0, 0);
}

void WindowsWorkstation::AddAboutCommand() {
    // FALSE gets the window's own copy of the system menu, which may be changed.
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(m_mainWindow), FALSE);
    InsertMenuW(menu, AtEnd, MF_SEPARATOR, exam::AboutCommandId, L"");
    InsertMenuW(menu, AtEnd, MF_BYPOSITION, exam::AboutCommandId, AboutItemText);
}

}  // namespace station
