#include "platformfiles.h"

namespace archive {

const char* const ReportLineEnd = "\r\n";

bool OwnedByUser(const QFileInfo&) { return true; }

}  // namespace archive
