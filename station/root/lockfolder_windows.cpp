// The station's lock on Windows: in the user's own temporary folder, as Windows has no runtime
// folder of a session.
#include <QDir>

#include "singlestation.h"

namespace station {

QString StationLockFolder() { return QDir::tempPath(); }

}  // namespace station
