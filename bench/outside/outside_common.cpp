#include "outside_common.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace outside {

double Clock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double NowMs() { return Clock(CLOCK_MONOTONIC); }

void SleepMs(double ms) {
    if (ms > 0) usleep(static_cast<useconds_t>(ms * 1000));
}

// --- The screen ------------------------------------------------------------------------------

Watch::Watch(const char* script) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        throw std::runtime_error(std::string("no X display: run this through ") + script + " (Xvfb, openbox)");
    int error = 0, major = 0, minor = 0, event = 0;
    if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
        throw std::runtime_error("the X server has no DAMAGE extension");
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    m_damage = XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportRawRectangles);
    XSync(m_display, False);
}

Watch::~Watch() {
    XDamageDestroy(m_display, m_damage);
    XCloseDisplay(m_display);
}

int Watch::Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
int Watch::Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

void Watch::Drain() {
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
    }
}

std::optional<double> Watch::FirstChange(long minArea, double deadline, double watchFrom) {
    std::optional<double> first;
    Receive(
        deadline,
        [&](double at, long area) {
            if (area >= minArea) first = at;
            return !first;
        },
        watchFrom);
    return first;
}

std::optional<double> Watch::Settle(double quietMs, long minArea, double limitMs) {
    const double start = NowMs();
    std::optional<double> last;
    for (;;) {
        const double deadline = std::min((last ? *last : start) + quietMs, start + limitMs);
        bool drawn = false;
        Receive(deadline, [&](double at, long area) {
            if (area < minArea) return true;
            last = at;
            drawn = true;
            return false;
        });
        if (!drawn || NowMs() - start >= limitMs) return last;
    }
}

void Watch::Key(KeySym key, bool shift) {
    const KeyCode code = XKeysymToKeycode(m_display, key);
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    XFlush(m_display);
}

void Watch::Type(const std::string& text) {
    for (const char c : text) {
        const char name[2] = {c, 0};
        KeySym key = c == '-' ? XK_minus : c == ' ' ? XK_space : XStringToKeysym(name);
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper) key = XStringToKeysym(std::string(1, static_cast<char>(c - 'A' + 'a')).c_str());
        Key(key, upper);
        SleepMs(30);
    }
}

void Watch::Click(int x, int y, unsigned button) {
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XFlush(m_display);
}

template <class Each>
void Watch::Receive(double deadline, Each each, double watchFrom) {
    const int fd = ConnectionNumber(m_display);
    for (;;) {
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type != m_damageEvent + XDamageNotify) continue;
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
            if (!each(NowMs(), static_cast<long>(d.area.width) * d.area.height)) return;
        }
        const double now = NowMs();
        const double left = deadline - now;
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        // Until `watchFrom`, asleep in poll (but awake at it); from then on, polled without a wait.
        const double sleep = std::min({left, 1000.0, watchFrom - now});
        poll(&p, 1, sleep > 0 ? static_cast<int>(std::ceil(sleep)) : 0);
    }
}

// --- The programs ----------------------------------------------------------------------------

pid_t Start(const std::vector<std::string>& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        SleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

bool Running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

double PssMb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return static_cast<double>(value) / 1024.0;
        }
        rollup.ignore(4096, '\n');
    }
    return -1;
}

// --- The machine's load ----------------------------------------------------------------------

CpuTimes ReadCpu() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long v[8] = {};
    stat >> cpu >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6] >> v[7];
    CpuTimes t;
    for (unsigned long long x : v) t.total += x;
    t.busy = t.total - v[3] - v[4];
    return t;
}

double BusyPercent(const CpuTimes& before, const CpuTimes& after) {
    if (after.total <= before.total) return NAN;
    return 100.0 * static_cast<double>(after.busy - before.busy) / static_cast<double>(after.total - before.total);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

Load::Load() : m_cpu(ReadCpu()), m_average(LoadAverage()), m_began(NowMs()) {}

void Load::Print() const {
    const double busy = BusyPercent(m_cpu, ReadCpu());
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    std::printf("Machine: %ld CPUs; load average %s before, %s after; CPU busy %.0f%% over the %.0f s "
                "(these programs included); they ran at niceness %d\n",
                sysconf(_SC_NPROCESSORS_ONLN), m_average.c_str(), LoadAverage().c_str(), std::isnan(busy) ? 0 : busy,
                (NowMs() - m_began) / 1000, niceness);
}

// --- Figures ---------------------------------------------------------------------------------

void Table::Header() const { std::printf("%-*s %11s %11s %7s\n", m_width, "median", m_program, "floor", "ratio"); }

void Table::Row(const char* what, const Figures& program, const Figures& floor, const char* unit) const {
    if (program.Empty()) {
        std::printf("%-*s %s\n", m_width, what, "no figures");
        return;
    }
    std::printf("%-*s %8.2f %-2s", m_width, what, program.Median(), unit);
    if (!floor.Empty())
        std::printf(" %8.2f %-2s %6.2fx", floor.Median(), unit, program.Median() / floor.Median());
    else
        std::printf(" %11s %7s", "", "");
    std::printf("   %s %.2f..%.2f", m_program, program.Best(), program.Worst());
    if (!floor.Empty()) std::printf(", floor %.2f..%.2f", floor.Best(), floor.Worst());
    std::printf(" (%zu)\n", program.values.size());
}

}  // namespace outside
