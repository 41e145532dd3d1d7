// Desktops without a way to reach another program's window: the running station is not found.
#include "singlestation.h"

namespace station {

bool BringStationWindowToFront(qint64, const QString&) { return false; }

}  // namespace station
