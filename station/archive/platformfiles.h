#pragma once

// What differs between the platforms in the archive's work with files: one file per platform
// (platformfiles_posix.cpp, platformfiles_windows.cpp), chosen in CMakeLists.txt.

#include <QFileInfo>

namespace archive {

// The end of a line of a report file: the platform's own, so that its plain text editor shows
// the lines.
extern const char* const ReportLineEnd;

// True when the file belongs to the user who runs the station; where files have no owner of
// their own (Windows: the user's own folders), always.
bool OwnedByUser(const QFileInfo& info);

}  // namespace archive
