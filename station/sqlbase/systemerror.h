#pragma once

// System errors inside the station's Russian messages. Where the C library, Qt or SQLite says
// what went wrong by a code (no space on the disk, no permission, no such file, and a few more),
// the station says it in its own language; any other text is given as the system gave it.

#include <QString>

class QSqlError;

namespace sqlbase {

// The text of an errno value in the station's language; empty for a code it does not name.
QString SystemErrorText(int errorCode);
// A text made by the C library (strerror) or by Qt (a file's errorString) from an errno value:
// in the station's language where that value is one it names, otherwise as it is.
QString SystemErrorText(const QString& systemText);
// A database error: SQLite's own codes for a full disk, a refused permission, a read-only or
// missing file and a locked database in the station's language, otherwise its text.
QString SqlErrorText(const QSqlError& error);

}  // namespace sqlbase
