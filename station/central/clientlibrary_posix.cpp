// PostgreSQL's client library on Linux: libpq.so.5, the name and version Debian's package installs.
#include <QLibrary>

#include "clientlibrary.h"

namespace central {

bool LoadClientLibrary(QLibrary& library) {
    library.setFileNameAndVersion(QStringLiteral("pq"), 5);
    return library.load();
}

}  // namespace central
