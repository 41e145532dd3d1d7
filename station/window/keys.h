#pragma once

#include <QtGlobal>
#include <qnamespace.h>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace station {

// The Windows virtual-key code of a key press: it names the physical key, whatever Shift or the
// keyboard layout made of it (Shift+1 is 49, a keypad digit is never 49..53). 0 for a key that
// has no code here.
std::uint16_t VirtualKeyOf(const QKeyEvent& event);

// From Qt's key and modifiers alone, Shift undone as on a US keyboard; used where the platform
// gives no physical key (offscreen, synthesised events).
std::uint16_t VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

// From the X keycode of the key (its unshifted symbol in the first layout group names it);
// empty when there is no X display or the key has no code here.
std::optional<std::uint16_t> VirtualKeyFromX11(quint32 keycode, quint32 nativeModifiers);

}  // namespace station
