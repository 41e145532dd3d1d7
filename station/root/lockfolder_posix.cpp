// The station's lock on Linux: in the session's runtime folder (XDG_RUNTIME_DIR), which belongs to
// the user and goes with the session; the temporary folder where there is none.
#include <QDir>
#include <QStandardPaths>

#include "singlestation.h"

namespace station {

QString StationLockFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

}  // namespace station
