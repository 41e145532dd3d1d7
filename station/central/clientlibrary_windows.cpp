// PostgreSQL's client library on Windows: libpq.dll beside the program or on the search path.
#include <QLibrary>

#include "clientlibrary.h"

namespace central {

bool LoadClientLibrary(QLibrary& library) {
    library.setFileName(QStringLiteral("libpq"));
    return library.load();
}

}  // namespace central
