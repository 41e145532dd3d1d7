#include "platformfiles.h"

#include <unistd.h>

namespace archive {

const char* const ReportLineEnd = "\n";

bool OwnedByUser(const QFileInfo& info) { return info.ownerId() == ::getuid(); }

}  // namespace archive
