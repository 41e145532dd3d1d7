// The physical key of an X key press. The X headers stay in this file: their macros (KeyPress,
// None, ...) clash with Qt's names.
#include <QGuiApplication>

#include "keys.h"

#include "exam/keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace station {

namespace {

namespace vk = exam::vk;

bool IsKeypadMotion(KeySym sym) { return sym >= XK_KP_Home && sym <= XK_KP_Delete; }

std::uint16_t CodeOfKeysym(KeySym sym) {
    if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint16_t>(vk::Digit0 + (sym - XK_0));
    if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint16_t>(vk::LetterA + (sym - XK_a));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::uint16_t>(vk::Numpad0 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::uint16_t>(vk::F1 + (sym - XK_F1));
    switch (sym) {
        case XK_Return:
        case XK_KP_Enter: return vk::Return;
        case XK_Escape: return vk::Escape;
        case XK_Tab:
        case XK_ISO_Left_Tab: return vk::Tab;
        case XK_BackSpace: return vk::Back;
        case XK_space:
        case XK_KP_Space: return vk::Space;
        case XK_Left:
        case XK_KP_Left: return vk::Left;
        case XK_Up:
        case XK_KP_Up: return vk::Up;
        case XK_Right:
        case XK_KP_Right: return vk::Right;
        case XK_Down:
        case XK_KP_Down: return vk::Down;
        case XK_Home:
        case XK_KP_Home: return vk::Home;
        case XK_End:
        case XK_KP_End: return vk::End;
        case XK_Prior:
        case XK_KP_Prior: return vk::Prior;
        case XK_Next:
        case XK_KP_Next: return vk::Next;
        case XK_Insert:
        case XK_KP_Insert: return vk::Insert;
        case XK_Delete:
        case XK_KP_Delete: return vk::Delete;
        case XK_KP_Begin:
        case XK_Clear: return vk::Clear;
        case XK_KP_Multiply: return vk::Multiply;
        case XK_KP_Add: return vk::Add;
        case XK_KP_Subtract: return vk::Subtract;
        case XK_KP_Decimal:
        case XK_KP_Separator: return vk::Decimal;
        case XK_KP_Divide: return vk::Divide;
        case XK_Shift_L:
        case XK_Shift_R: return vk::Shift;
        case XK_Control_L:
        case XK_Control_R: return vk::Control;
        case XK_Alt_L:
        case XK_Alt_R: return vk::Menu;
        case XK_Pause: return vk::Pause;
        case XK_Caps_Lock: return vk::Capital;
        case XK_Print: return vk::Snapshot;
        case XK_Super_L: return vk::LWin;
        case XK_Super_R: return vk::RWin;
        case XK_Menu: return vk::Apps;
        case XK_Num_Lock: return vk::NumLock;
        case XK_Scroll_Lock: return vk::Scroll;
        case XK_semicolon: return vk::OemSemicolon;
        case XK_equal: return vk::OemPlus;
        case XK_comma: return vk::OemComma;
        case XK_minus: return vk::OemMinus;
        case XK_period: return vk::OemPeriod;
        case XK_slash: return vk::OemSlash;
        case XK_grave: return vk::OemTilde;
        case XK_bracketleft: return vk::OemOpenBracket;
        case XK_backslash: return vk::OemBackslash;
        case XK_bracketright: return vk::OemCloseBracket;
        case XK_apostrophe: return vk::OemQuote;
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
    const std::uint16_t virtualKey = CodeOfKeysym(sym);
    if (virtualKey == 0) return std::nullopt;
    return virtualKey;
}

}  // namespace station
