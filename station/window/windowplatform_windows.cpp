// The station's windows on Windows: the system menu's commands arrive as WM_SYSCOMMAND, and the
// main window's border loses its sizing frame but keeps the maximize box.
#include <QWidget>

#include <windows.h>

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

    bool NativeEvent(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_SYSCOMMAND) m_onSystemCommand(static_cast<std::uint32_t>(msg->wParam));
        // Every system command, the About command included, then gets the default handling.
        return false;
    }

private:
    std::function<void(std::uint32_t)> m_onSystemCommand;
};

}  // namespace

std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)> onSystemCommand) {
    return std::make_unique<WindowsPlatform>(std::move(onSystemCommand));
}

}  // namespace station
