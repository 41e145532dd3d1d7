// A Windows desktop always has its display.
#include "commandline.h"

namespace station {

bool GraphicalSessionAvailable() {
    return true;
}

}  // namespace station
