#include "keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "exam/keys.h"

namespace station {

namespace vkc = exam::vk;

namespace {

// Keys that have the same code whether or not they come from the keypad.
std::uint16_t CommonKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return vkc::Return;
        case Qt::Key_Escape: return vkc::Escape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return vkc::Tab;
        case Qt::Key_Backspace: return vkc::Back;
        case Qt::Key_Space: return vkc::Space;
        case Qt::Key_Left: return vkc::Left;
        case Qt::Key_Up: return vkc::Up;
        case Qt::Key_Right: return vkc::Right;
        case Qt::Key_Down: return vkc::Down;
        case Qt::Key_Home: return vkc::Home;
        case Qt::Key_End: return vkc::End;
        case Qt::Key_PageUp: return vkc::Prior;
        case Qt::Key_PageDown: return vkc::Next;
        case Qt::Key_Insert: return vkc::Insert;
        case Qt::Key_Delete: return vkc::Delete;
        case Qt::Key_Clear: return vkc::Clear;
        case Qt::Key_Pause: return vkc::Pause;
        case Qt::Key_Print: return vkc::Snapshot;
        case Qt::Key_CapsLock: return vkc::Capital;
        case Qt::Key_NumLock: return vkc::NumLock;
        case Qt::Key_ScrollLock: return vkc::Scroll;
        case Qt::Key_Shift: return vkc::Shift;
        case Qt::Key_Control: return vkc::Control;
        case Qt::Key_Alt: return vkc::Menu;
        case Qt::Key_Meta: return vkc::LWin;
        case Qt::Key_Menu: return vkc::Apps;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::uint16_t>(vkc::F1 + (key - Qt::Key_F1));
    return 0;
}

}  // namespace

std::uint16_t VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    if (const std::uint16_t common = CommonKey(key)) return common;
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint16_t>(vkc::Numpad0 + (key - Qt::Key_0));
        switch (key) {
            case Qt::Key_Asterisk: return vkc::Multiply;
            case Qt::Key_Plus: return vkc::Add;
            case Qt::Key_Minus: return vkc::Subtract;
            case Qt::Key_Period:
            case Qt::Key_Comma: return vkc::Decimal;
            case Qt::Key_Slash: return vkc::Divide;
            default: return 0;
        }
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint16_t>(vkc::Digit0 + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint16_t>(vkc::LetterA + (key - Qt::Key_A));
    // The symbols that Shift makes of the keys of a US keyboard.
    switch (key) {
        case Qt::Key_Exclam: return static_cast<std::uint16_t>(vkc::Digit0 + 1);
        case Qt::Key_At: return static_cast<std::uint16_t>(vkc::Digit0 + 2);
        case Qt::Key_NumberSign: return static_cast<std::uint16_t>(vkc::Digit0 + 3);
        case Qt::Key_Dollar: return static_cast<std::uint16_t>(vkc::Digit0 + 4);
        case Qt::Key_Percent: return static_cast<std::uint16_t>(vkc::Digit0 + 5);
        case Qt::Key_AsciiCircum: return static_cast<std::uint16_t>(vkc::Digit0 + 6);
        case Qt::Key_Ampersand: return static_cast<std::uint16_t>(vkc::Digit0 + 7);
        case Qt::Key_Asterisk: return static_cast<std::uint16_t>(vkc::Digit0 + 8);
        case Qt::Key_ParenLeft: return static_cast<std::uint16_t>(vkc::Digit0 + 9);
        case Qt::Key_ParenRight: return vkc::Digit0;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon: return vkc::OemSemicolon;
        case Qt::Key_Equal:
        case Qt::Key_Plus: return vkc::OemPlus;
        case Qt::Key_Comma:
        case Qt::Key_Less: return vkc::OemComma;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: return vkc::OemMinus;
        case Qt::Key_Period:
        case Qt::Key_Greater: return vkc::OemPeriod;
        case Qt::Key_Slash:
        case Qt::Key_Question: return vkc::OemSlash;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde: return vkc::OemTilde;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft: return vkc::OemOpenBracket;
        case Qt::Key_Backslash:
        case Qt::Key_Bar: return vkc::OemBackslash;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight: return vkc::OemCloseBracket;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl: return vkc::OemQuote;
        default: return 0;
    }
}

std::uint16_t VirtualKeyOf(const QKeyEvent& event) {
    // Windows gives its own code of the key.
    if (event.nativeVirtualKey() != 0 && QGuiApplication::platformName() == QLatin1String("windows"))
        return static_cast<std::uint16_t>(event.nativeVirtualKey());
    if (event.nativeScanCode() != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto code = VirtualKeyFromX11(event.nativeScanCode(), event.nativeModifiers()))
            return *code;
    }
    return VirtualKeyFromQt(event.key(), event.modifiers());
}

}  // namespace station
