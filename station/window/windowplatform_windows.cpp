// The station's windows on Windows: the system menu's commands arrive as WM_SYSCOMMAND, the main
// window's border loses its sizing frame but keeps the maximize box, and the maximized main
// window covers the whole screen while the taskbar is hidden.
#include <QWidget>

#include <windows.h>

#include "exam/constants.h"
#include "windowplatform.h"

namespace station {

namespace {

class WindowsPlatform final : public WindowPlatform {
public:
    explicit WindowsPlatform(std::function<void(std::uint32_t)> onSystemCommand)
        : m_onSystemCommand(std::move(onSystemCommand)) {}

    void FixMainWindowBorder(QWidget& window, QSize) override {
        const HWND hwnd = reinterpret_cast<HWND>(window.winId());
        LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        style &= ~static_cast<LONG_PTR>(WS_THICKFRAME);
        style |= WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        SetWindowLongPtrW(hwnd, GWL_STYLE, style);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    void FixDialogBorder(QWidget&) override {}

    void GuardAboutCommand(std::function<bool()> needsCtrl) override { m_aboutNeedsCtrl = std::move(needsCtrl); }

    bool NativeEvent(const QByteArray&, void* message, qintptr* result) override {
        const MSG* msg = static_cast<const MSG*>(message);
        // The window menu opens: was Ctrl held (a Ctrl+click on the title bar's icon)?
        if (msg->message == WM_INITMENUPOPUP && HIWORD(msg->lParam) != 0)
            m_ctrlAtMenuOpen = GetKeyState(VK_CONTROL) < 0;
        if (msg->message == WM_SYSCOMMAND) {
            const bool ctrl = m_ctrlAtMenuOpen || GetKeyState(VK_CONTROL) < 0;
            m_ctrlAtMenuOpen = false;
            // From the identification on, the examinee is at the station: the About command of
            // the window menu, chosen without Ctrl (neither held when the menu opened nor when
            // the item was chosen), is the examinee's stray choice and does nothing.
            if (msg->wParam == exam::AboutCommandId && m_aboutNeedsCtrl && m_aboutNeedsCtrl() && !ctrl) {
                *result = 0;
                return true;
            }
            m_onSystemCommand(static_cast<std::uint32_t>(msg->wParam));
        }
        if (msg->message == WM_WINDOWPOSCHANGING && IsZoomed(msg->hwnd))
            CoverTaskbarArea(msg->hwnd, *reinterpret_cast<WINDOWPOS*>(msg->lParam));
        // Every system command, the About command included, then gets the default handling.
        return false;
    }

private:
    // A maximized window fills the monitor's work area, and hiding the taskbar's window does not
    // give the taskbar's strip back to that area: while the taskbar is hidden, the maximized
    // window takes the whole monitor instead, its borders outside it as usual.
    static void CoverTaskbarArea(HWND window, WINDOWPOS& position) {
        if ((position.flags & SWP_NOSIZE) != 0) return;
        const HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
        if (taskbar != nullptr && IsWindowVisible(taskbar)) return;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        // The border's width: the caption is inside the maximized window, the border outside.
        const LONG border = frame.right;
        position.x = monitor.rcMonitor.left - border;
        position.y = monitor.rcMonitor.top - border;
        position.cx = monitor.rcMonitor.right - monitor.rcMonitor.left + 2 * border;
        position.cy = monitor.rcMonitor.bottom - monitor.rcMonitor.top + 2 * border;
        position.flags &= ~static_cast<UINT>(SWP_NOMOVE);
    }

    std::function<void(std::uint32_t)> m_onSystemCommand;
    std::function<bool()> m_aboutNeedsCtrl;
    bool m_ctrlAtMenuOpen = false;
};

}  // namespace

std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)> onSystemCommand) {
    return std::make_unique<WindowsPlatform>(std::move(onSystemCommand));
}

}  // namespace station
