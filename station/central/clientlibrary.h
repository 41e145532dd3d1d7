#pragma once

// PostgreSQL's client library as each platform names it. One file per platform:
// clientlibrary_posix.cpp, clientlibrary_windows.cpp.

class QLibrary;

namespace central {

// Loads the client library the Qt driver itself uses into `library`; false when it is not at hand.
bool LoadClientLibrary(QLibrary& library);

}  // namespace central
