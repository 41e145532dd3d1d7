#include "terminal.h"

#include <array>
#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace station {

namespace {

// The terminal state to restore if a signal ends the program while echo is off.
struct termios g_saved;
int g_fd = -1;
constexpr std::array<int, 4> RestoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, RestoringSignals.size()> g_previous;

extern "C" void RestoreTerminalAndResignal(int signal) {
    if (g_fd >= 0) tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

EchoOff::EchoOff(std::FILE* input) {
    const int fd = fileno(input);
    if (g_fd >= 0 || !isatty(fd) || tcgetattr(fd, &g_saved) != 0) return;
    struct termios quiet = g_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    g_fd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndResignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < RestoringSignals.size(); ++i)
        sigaction(RestoringSignals[i], &action, &g_previous[i]);
    m_active = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
}

EchoOff::~EchoOff() {
    if (g_fd < 0) return;
    tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    g_fd = -1;
    for (std::size_t i = 0; i < RestoringSignals.size(); ++i)
        sigaction(RestoringSignals[i], &g_previous[i], nullptr);
}

ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

}  // namespace station
