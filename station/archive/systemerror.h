#pragma once

// The archive's messages give system errors in the station's language (sqlbase owns the words).

#include "station/sqlbase/systemerror.h"

namespace archive {
using sqlbase::SqlErrorText;
using sqlbase::SystemErrorText;
}  // namespace archive
