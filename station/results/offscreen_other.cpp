// Windows always has its display.
#include "offscreen.h"

namespace results {

void UseOffscreenWithoutDisplay() {}

}  // namespace results
