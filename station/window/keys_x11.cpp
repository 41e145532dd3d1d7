// The physical key of an X key press. The X headers stay in this file: their macros (KeyPress,
// None, ...) clash with Qt's names.
#include <QGuiApplication>

#include "keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace station {

namespace {

bool IsKeypadMotion(KeySym sym) { return sym >= XK_KP_Home && sym <= XK_KP_Delete; }

std::uint16_t CodeOfKeysym(KeySym sym) {
    if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint16_t>('0' + (sym - XK_0));
    if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint16_t>('A' + (sym - XK_a));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::uint16_t>(96 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::uint16_t>(112 + (sym - XK_F1));
    switch (sym) {
        case XK_Return:
        case XK_KP_Enter: return 13;
        case XK_Escape: return 27;
        case XK_Tab:
        case XK_ISO_Left_Tab: return 9;
        case XK_BackSpace: return 8;
        case XK_space:
        case XK_KP_Space: return 32;
        case XK_Left:
        case XK_KP_Left: return 37;
        case XK_Up:
        case XK_KP_Up: return 38;
        case XK_Right:
        case XK_KP_Right: return 39;
        case XK_Down:
        case XK_KP_Down: return 40;
        case XK_Home:
        case XK_KP_Home: return 36;
        case XK_End:
        case XK_KP_End: return 35;
        case XK_Prior:
        case XK_KP_Prior: return 33;
        case XK_Next:
        case XK_KP_Next: return 34;
        case XK_Insert:
        case XK_KP_Insert: return 45;
        case XK_Delete:
        case XK_KP_Delete: return 46;
        case XK_KP_Begin:
        case XK_Clear: return 12;
        case XK_KP_Multiply: return 106;
        case XK_KP_Add: return 107;
        case XK_KP_Subtract: return 109;
        case XK_KP_Decimal:
        case XK_KP_Separator: return 110;
        case XK_KP_Divide: return 111;
        case XK_Shift_L:
        case XK_Shift_R: return 16;
        case XK_Control_L:
        case XK_Control_R: return 17;
        case XK_Alt_L:
        case XK_Alt_R: return 18;
        case XK_Pause: return 19;
        case XK_Caps_Lock: return 20;
        case XK_Print: return 44;
        case XK_Super_L: return 91;
        case XK_Super_R: return 92;
        case XK_Menu: return 93;
        case XK_Num_Lock: return 144;
        case XK_Scroll_Lock: return 145;
        case XK_semicolon: return 186;
        case XK_equal: return 187;
        case XK_comma: return 188;
        case XK_minus: return 189;
        case XK_period: return 190;
        case XK_slash: return 191;
        case XK_grave: return 192;
        case XK_bracketleft: return 219;
        case XK_backslash: return 220;
        case XK_bracketright: return 221;
        case XK_apostrophe: return 222;
        default: return 0;
    }
}

}  // namespace

std::optional<std::uint16_t> VirtualKeyFromX11(quint32 keycode, quint32 nativeModifiers) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || keycode > 255) return std::nullopt;
    const auto code = static_cast<KeyCode>(keycode);
    KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
    // With NumLock on, a keypad key names its digit, as the second level of the key says.
    if (IsKeypadMotion(sym) && (nativeModifiers & Mod2Mask)) sym = XkbKeycodeToKeysym(display, code, 0, 1);
    const std::uint16_t vk = CodeOfKeysym(sym);
    if (vk == 0) return std::nullopt;
    return vk;
}

}  // namespace station
