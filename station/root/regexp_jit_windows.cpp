// Start-up settings of every Windows program that builds the station (the program, its console
// twin and the Windows end-to-end test): compiled into each of them, so it is never left out
// of the link.
#include <QByteArray>
#include <QtGlobal>

namespace {

// Qt keeps the stack of its regular expressions' JIT in a thread_local whose destructor, built
// with MinGW, reads freed memory when a thread that matched a pattern ends: the program then
// crashes at the close, when the archive's writer thread ends. Without the JIT no such stack is
// made. Set before main, so before any pattern is compiled; a value set by the user stays.
[[maybe_unused]] const bool RegexpJitOff = [] {
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
    return true;
}();

}  // namespace
