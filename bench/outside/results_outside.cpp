// The results window as a psychologist meets it, timed from outside on a real X server (Xvfb
// with Qt's xcb platform and a window manager: run_results.sh), against the floor program (one
// maximized label, the same compiler and flags) started the same way:
//  - `orvid-figure --results` over the archive of its settings, from exec to the first pixels of
//    its window and to the screen settled (its last changed pixels before the screen stays still:
//    the list, the chosen examination's report and charts and the norms' sentence drawn);
//  - a key typed into the search box (XTest in) to the first and to the last changed pixels of the
//    narrowed list (XDamage out), against the floor's key to its first changed pixels;
//  - the memory of each alone (PSS) once settled.
// Rounds interleave the two programs; medians, best and worst and the ratio to the floor are
// printed, with the machine's load seen meanwhile.
//   outside_results --station PROGRAM --floor PROGRAM [--rounds N] [--keys N] [--shots DIR]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A change smaller than this is a text cursor or the pointer, not a screen.
constexpr long ScreenChange = 1024;
// The screen counts as settled when nothing of ScreenChange or more is drawn for this long.
constexpr double SettleQuietMs = 700;
// A key's drawing has ended when nothing more is drawn for this long (less than the pause after
// which the window reads the chosen row's examination).
constexpr double KeyQuietMs = 100;

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
    if (ms > 0) usleep(static_cast<useconds_t>(ms * 1000));
}

struct Options {
    std::string station, floor, shots;
    int rounds = 10;
    int keys = 8;
};

// The screen as XDamage reports it: every drawn rectangle with the moment it arrived.
class Watch {
public:
    Watch() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) throw std::runtime_error("no X display: run this through run_results.sh (Xvfb, openbox)");
        int error = 0, major = 0, minor = 0, event = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
            throw std::runtime_error("the X server has no DAMAGE extension");
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            throw std::runtime_error("the X server has no XTEST extension");
        m_damage = XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportRawRectangles);
        XSync(m_display, False);
    }
    ~Watch() {
        XDamageDestroy(m_display, m_damage);
        XCloseDisplay(m_display);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

    void Drain() {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
        }
    }

    // The moment of the first drawn rectangle of at least `minArea` pixels, waiting until `deadline`.
    std::optional<double> FirstChange(long minArea, double deadline) {
        std::optional<double> first;
        Receive(deadline, [&](double at, long area) {
            if (area >= minArea) first = at;
            return !first;
        });
        return first;
    }

    // Waits until nothing of at least `minArea` pixels has been drawn for `quietMs` (or `limitMs`
    // have passed) and gives the moment of the last drawing, if any.
    std::optional<double> Settle(double quietMs, long minArea, double limitMs) {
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

    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }

private:
    template <class Each>
    void Receive(double deadline, Each each) {
        const int fd = ConnectionNumber(m_display);
        for (;;) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type != m_damageEvent + XDamageNotify) continue;
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                if (!each(NowMs(), static_cast<long>(d.area.width) * d.area.height)) return;
            }
            const double left = deadline - NowMs();
            if (left <= 0) return;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::ceil(std::min(left, 1000.0))));
        }
    }

    Display* m_display = nullptr;
    Damage m_damage = 0;
    int m_damageEvent = 0;
};

pid_t Start(const std::vector<std::string>& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        // What the programs say goes nowhere; only the screen is read.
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

struct CpuTimes {
    unsigned long long busy = 0, total = 0;
};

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

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    bool Empty() const { return values.empty(); }
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Best() const { return *std::min_element(values.begin(), values.end()); }
    double Worst() const { return *std::max_element(values.begin(), values.end()); }
};

void PrintRow(const char* what, const Figures& results, const Figures& floor, const char* unit) {
    if (results.Empty()) {
        std::printf("%-46s %s\n", what, "no figures");
        return;
    }
    std::printf("%-46s %8.2f %-2s", what, results.Median(), unit);
    if (!floor.Empty())
        std::printf(" %8.2f %-2s %6.2fx", floor.Median(), unit, results.Median() / floor.Median());
    else
        std::printf(" %11s %7s", "", "");
    std::printf("   results %.2f..%.2f", results.Best(), results.Worst());
    if (!floor.Empty()) std::printf(", floor %.2f..%.2f", floor.Best(), floor.Worst());
    std::printf(" (%zu)\n", results.values.size());
}

struct Side {
    Figures first, settled, keyFirst, keyLast, pss;
};

// Starts a program and waits for its screen to settle: the figures from exec.
bool StartSettled(Watch& screen, const std::vector<std::string>& command, pid_t& pid, Side& side) {
    screen.Drain();
    const double start = NowMs();
    pid = Start(command);
    const std::optional<double> first = screen.FirstChange(ScreenChange, start + 20000);
    if (!first) return false;
    const std::optional<double> last = screen.Settle(SettleQuietMs, ScreenChange, 20000);
    if (!Running(pid)) return false;
    side.first.Add(*first - start);
    side.settled.Add(last.value_or(*first) - start);
    return true;
}

// Keys into the focused widget, each to its first and last changed pixels. The results window
// gets digits of the examinees' codes, each narrowing the list further, then as many Backspaces
// widening it again; the floor's label changes its text with any key.
void Keys(Watch& screen, int count, Side& side) {
    const KeySym typed[] = {XK_1, XK_2, XK_3, XK_4};
    const int half = std::max(1, count / 2);
    for (int i = 0; i < count; ++i) {
        screen.Settle(400, ScreenChange, 5000);
        screen.Drain();
        const KeySym key = i < half ? typed[i % 4] : XK_BackSpace;
        const double pressed = NowMs();
        screen.Key(key);
        const auto first = screen.FirstChange(ScreenChange, pressed + 5000);
        if (!first) {
            std::fprintf(stderr, "  a key changed nothing on screen within 5 s\n");
            continue;
        }
        side.keyFirst.Add(*first - pressed);
        const auto last = screen.Settle(KeyQuietMs, ScreenChange, 5000);
        side.keyLast.Add(last.value_or(*first) - pressed);
    }
}

void Round(Watch& screen, const Options& o, bool results, Side& side, int round) {
    pid_t pid = 0;
    const std::vector<std::string> command =
        results ? std::vector<std::string>{o.station, "--results"} : std::vector<std::string>{o.floor};
    if (StartSettled(screen, command, pid, side)) {
        side.pss.Add(PssMb(pid));
        if (results && !o.shots.empty()) {
            const std::string shot = "import -window root '" + o.shots + "/results-" + std::to_string(round) + ".png'";
            if (std::system(shot.c_str()) != 0) std::fprintf(stderr, "  no screenshot\n");
        }
        Keys(screen, o.keys, side);
    } else {
        std::fprintf(stderr, "  %s showed nothing (or ended)\n", results ? "the results window" : "the floor");
    }
    Stop(pid);
    screen.Settle(300, 1, 5000);
}

Options Parse(int argc, char* argv[]) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--station") o.station = next();
        else if (a == "--floor") o.floor = next();
        else if (a == "--rounds") o.rounds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--keys") o.keys = std::max(2, std::atoi(next().c_str()));
        else if (a == "--shots") o.shots = next();
        else throw std::runtime_error("unknown option " + a);
    }
    if (o.station.empty() || o.floor.empty())
        throw std::runtime_error("usage: outside_results --station PROGRAM --floor PROGRAM [--rounds N] [--keys N] "
                                 "[--shots DIR]");
    return o;
}

}  // namespace

int main(int argc, char* argv[]) try {
    const Options o = Parse(argc, argv);
    Watch screen;
    const CpuTimes cpuBefore = ReadCpu();
    const std::string loadBefore = LoadAverage();
    const double began = NowMs();

    Side results, floor;
    screen.Settle(500, 1, 5000);
    for (int i = 0; i < o.rounds; ++i) {
        // The order alternates, so that neither program always follows the other.
        for (int k = 0; k < 2; ++k) {
            const bool resultsTurn = (i + k) % 2 == 0;
            Round(screen, o, resultsTurn, resultsTurn ? results : floor, i + 1);
        }
        std::fprintf(stderr, "  round %d of %d\n", i + 1, o.rounds);
    }

    const CpuTimes cpuAfter = ReadCpu();
    const double busy = cpuAfter.total > cpuBefore.total
                            ? 100.0 * static_cast<double>(cpuAfter.busy - cpuBefore.busy) /
                                  static_cast<double>(cpuAfter.total - cpuBefore.total)
                            : 0;
    std::printf("The results window from outside: %d x %d X server, %d interleaved rounds of `--results` and the "
                "floor (one maximized QLabel)\n",
                screen.Width(), screen.Height(), o.rounds);
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    std::printf("Machine: %ld CPUs; load average %s before, %s after; CPU busy %.0f%% over the %.0f s "
                "(these programs included); they ran at niceness %d\n",
                sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), LoadAverage().c_str(), busy,
                (NowMs() - began) / 1000, niceness);
    std::printf("%-46s %11s %11s %7s\n", "median", "results", "floor", "ratio");
    PrintRow("exec to the first pixels", results.first, floor.first, "ms");
    PrintRow("exec to the screen settled", results.settled, floor.settled, "ms");
    PrintRow("a key to the first changed pixels", results.keyFirst, floor.keyFirst, "ms");
    PrintRow("a key to its last changed pixels", results.keyLast, floor.keyLast, "ms");
    PrintRow("PSS once settled", results.pss, floor.pss, "MB");
    std::printf("(goals: the results window settled within 1.5x of the floor; a key's last pixels under 16 ms)\n");
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "outside_results: %s\n", e.what());
    return 1;
}
