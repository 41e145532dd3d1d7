# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread and
# std::mutex work, which Qt 6 needs).
#
# ORVID_MINGW_FIND_ROOTS: extra prefixes built for Windows (Qt, SQLite), searched like the MinGW
# sysroot. Host libraries and headers are never picked up.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVID_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVID_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVID_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVID_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ORVID_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ORVID_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${ORVID_MINGW_TRIPLET} ${ORVID_MINGW_FIND_ROOTS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVID_MINGW_FIND_ROOTS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
