// Desktops without a window-manager protocol of their own here (offscreen, Wayland): the
// toolkit's fixed-size flags are all there is, and there are no native messages to answer.
#include <QWidget>

#include "windowplatform.h"

namespace station {

namespace {

class OtherPlatform final : public WindowPlatform {
public:
    void FixMainWindowBorder(QWidget&, QSize) override {}
    void FixDialogBorder(QWidget&) override {}
    bool NativeEvent(const QByteArray&, void*, qintptr*) override { return false; }
};

}  // namespace

std::unique_ptr<WindowPlatform> CreateWindowPlatform(std::function<void(std::uint32_t)>) {
    return std::make_unique<OtherPlatform>();
}

}  // namespace station
