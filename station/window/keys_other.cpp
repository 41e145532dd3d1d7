// Where there is no X display to ask, keys are known by Qt's key and modifiers alone.
#include "keys.h"

namespace station {

std::optional<std::uint16_t> VirtualKeyFromX11(quint32, quint32) { return std::nullopt; }

}  // namespace station
