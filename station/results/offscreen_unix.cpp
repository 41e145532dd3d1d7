#include "offscreen.h"

#include <QByteArray>
#include <QtGlobal>

namespace results {

void UseOffscreenWithoutDisplay() {
    // A platform that needs a display (xcb, wayland) would end the program without one.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        platform != "offscreen" && platform != "minimal")
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace results
