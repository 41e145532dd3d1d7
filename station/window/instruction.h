#pragma once

#include <QStringList>

namespace station {

// The instruction of the test as the instruction screen shows it, broken and hyphenated for the
// monospaced font and the width of its box. The last two lines hold one blank each.
QStringList InstructionLines();

}  // namespace station
