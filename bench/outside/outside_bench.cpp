// What a user of the station waits for, timed from outside on a real X server (Xvfb with Qt's
// xcb platform and a window manager: run.sh), against a floor program of our own (one maximized
// label, the same compiler and flags) started the same way:
//  - from exec to the first screen settled (its last changed pixels before the screen stays
//    still);
//  - a key (XTest in) to the first changed pixels (XDamage out): Right and Left on the test
//    screen, any key on the floor's label;
//  - F1 on the instruction screen to the test screen's first pixels (a fresh process each round:
//    the first test screen of its life);
//  - the memory of each alone (PSS) on its first screen, and the station's on the test screen;
//  - with --timeout, one whole 7-minute test: its own end mark after its F1 mark + 420 s (the
//    seconds it recorded for the tasks), and the closing screen's first pixels after F1 was sent
//    + 420 s. With --result FILE the time-out alone runs and its figures are appended to FILE;
//    --timeout-summary FOLDER prints the medians and the worst of such files (run.sh
//    --timeout-runs N runs N of them side by side, each on an X server of its own).
// Rounds interleave the two programs; medians, best and worst and the ratio to the floor are
// printed, with the machine's load seen meanwhile.
//   outside_bench --station PROGRAM --floor PROGRAM --home DIR [--rounds N] [--keys N]
//                 [--read-ms N] [--timeout [--result FILE]] [--shots DIR]
//   outside_bench --timeout-summary FOLDER
#include "outside_common.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace outside;

// The test's time on the station, in milliseconds.
constexpr double TestTimeMs = 420000;
// The system time of a moment of the monotonic clock.
double WallOf(double monotonicMs) { return monotonicMs + (Clock(CLOCK_REALTIME) - NowMs()); }

struct Options {
    std::string station, floor, home;
    int rounds = 10;
    int keys = 6;
    double readMs = 1500;
    bool timeout = false;
    // Where screenshots of the station's test screen go, to see that the road led there.
    std::string shots;
    // With --timeout: the time-out alone, its figures appended to this file.
    std::string result;
};

const Table Rows(40, "station");

// --- The programs ----------------------------------------------------------------------------

struct Round {
    Figures& start;
    Figures& key;
    Figures& pss;
};

// Starts a program and waits for its first screen to settle; gives the time from exec.
std::optional<double> StartSettled(Watch& screen, const std::string& program, pid_t& pid) {
    screen.Drain();
    const double start = NowMs();
    pid = Start({program});
    const std::optional<double> first = screen.FirstChange(1, start + 20000);
    if (!first) return std::nullopt;
    const std::optional<double> last = screen.Settle(700, 1, 20000);
    if (!Running(pid)) return std::nullopt;
    return last.value_or(*first) - start;
}

void Keys(Watch& screen, int count, Figures& out) {
    for (int i = 0; i < count; ++i) {
        screen.Settle(250, ScreenChange, 5000);
        screen.Drain();
        const double pressed = NowMs();
        screen.Key(i % 2 == 0 ? XK_Right : XK_Left);
        if (const auto changed = screen.FirstChange(ScreenChange, pressed + 5000))
            out.Add(*changed - pressed);
        else
            std::fprintf(stderr, "  a key changed nothing on screen within 5 s\n");
    }
}

void FloorRound(Watch& screen, const Options& o, Round r) {
    pid_t pid = 0;
    if (const auto started = StartSettled(screen, o.floor, pid)) {
        r.start.Add(*started);
        SleepMs(1000);
        r.pss.Add(PssMb(pid));
        Keys(screen, o.keys, r.key);
    } else {
        std::fprintf(stderr, "  the floor program showed nothing\n");
    }
    Stop(pid);
    screen.Settle(300, 1, 5000);
}

// From the first screen to the instruction: the window menu's "О программе" on the blank
// sign-in screen, its OK, the examinee's code and name, Enter.
void ToInstruction(Watch& screen) {
    // Until the step has shown something and the screen is still again.
    auto shown = [&screen] {
        screen.FirstChange(ScreenChange, NowMs() + 10000);
        screen.Settle(300, ScreenChange, 5000);
    };
    const int cx = screen.Width() / 2, cy = screen.Height() / 2;
    screen.Drain();
    screen.Click(cx, cy, 3);
    shown();
    screen.Click(cx + 40, cy + 12, 1);
    shown();
    screen.Key(XK_Return);
    shown();
    screen.Type("0417");
    screen.Key(XK_Tab);
    screen.Type("Bench");
    screen.Settle(300, ScreenChange, 5000);
    screen.Drain();
    screen.Key(XK_Return);
    shown();
}

struct StationFigures {
    Figures f1, testPss;
};

// Gives the moment F1 was pressed.
std::optional<double> ToTest(Watch& screen, const Options& o, Figures& f1) {
    ToInstruction(screen);
    // The examinee reads the instruction.
    SleepMs(o.readMs);
    screen.Drain();
    const double pressed = NowMs();
    screen.Key(XK_F1);
    const auto shown = screen.FirstChange(ScreenChange, pressed + 5000);
    if (!shown) {
        std::fprintf(stderr, "  F1 showed no test screen within 5 s\n");
        return std::nullopt;
    }
    f1.Add(*shown - pressed);
    return pressed;
}

void StationRound(Watch& screen, const Options& o, Round r, StationFigures& s) {
    pid_t pid = 0;
    if (const auto started = StartSettled(screen, o.station, pid)) {
        r.start.Add(*started);
        SleepMs(1000);
        r.pss.Add(PssMb(pid));
        if (ToTest(screen, o, s.f1)) {
            if (!o.shots.empty()) {
                screen.Settle(300, ScreenChange, 5000);
                const std::string shot = "import -window root '" + o.shots + "/test-" +
                                         std::to_string(s.f1.values.size()) + ".png'";
                if (std::system(shot.c_str()) != 0) std::fprintf(stderr, "  no screenshot\n");
            }
            Keys(screen, o.keys, r.key);
            s.testPss.Add(PssMb(pid));
        }
    } else {
        std::fprintf(stderr, "  the station showed nothing (or ended)\n");
    }
    Stop(pid);
    screen.Settle(300, 1, 5000);
}

// --- The time-out ----------------------------------------------------------------------------

// "yyyy-MM-ddTHH:mm:ss.zzz" of the local time, in milliseconds since the epoch.
std::optional<double> ParseLocal(const std::string& text) {
    std::tm t{};
    int ms = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &ms) != 7)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    return static_cast<double>(mktime(&t)) * 1000 + ms;
}

std::string Query(const std::string& database, const std::string& sql) {
    const std::string command = "sqlite3 -separator ' ' '" + database + "' \"" + sql + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

std::string FindArchive(const std::string& home) {
    FILE* pipe = popen(("find '" + home + "' -name results.sqlite | head -n1").c_str(), "r");
    if (!pipe) return {};
    char buffer[1024] = {};
    std::string path = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    pclose(pipe);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// The time from the station's F1 mark to its end mark, both taken on its own monotonic clock, is
// the sum of the seconds it gave the tasks: the lateness of the end is that sum less the test's
// time. (Its wall-clock times would mix in the system clock's adjustments over the 7 minutes.)
// Its end mark's system time (the record's end time, in whole ms) is read at the same moment as
// the end mark, so the closing screen's pixels are timed from it on the system clock.
struct RecordedEnd {
    double testMs = 0;
    std::optional<double> endWallMs;
};
std::optional<RecordedEnd> ReadRecordedEnd(const std::string& database) {
    std::istringstream row(Query(database,
                                 "SELECT (SELECT SUM(seconds) FROM task_result WHERE examination_id = e.id), "
                                 "end_time FROM examination e ORDER BY id DESC LIMIT 1"));
    double seconds = -1;
    std::string end;
    if (!(row >> seconds >> end) || seconds < 0) return std::nullopt;
    return RecordedEnd{seconds * 1000, ParseLocal(end)};
}

// One time-out's figures, as written to --result and read back by --timeout-summary.
struct TimeoutFigures {
    double recordLateMs = NAN;  // the station's own end mark after its F1 mark + 420 s
    double pixelsLateMs = NAN;  // the closing screen's first pixels after F1 was sent + 420 s
    double pixelsAfterEndMs = NAN;  // the closing screen's first pixels after the end mark
    double f1Ms = NAN;          // F1 sent to the test screen's first pixels
    double load = NAN;          // the 1-minute load average at the end
    double busy = NAN;          // the CPU busy over the test, in per cent
};

void TimeoutRound(Watch& screen, const Options& o) {
    std::printf("\nThe time-out: one whole test (%.0f s) of the station as shipped\n", TestTimeMs / 1000);
    std::fflush(stdout);
    pid_t pid = 0;
    if (!StartSettled(screen, o.station, pid)) {
        std::printf("  the station showed nothing\n");
        return;
    }
    Figures f1;
    const auto pressed = ToTest(screen, o, f1);
    if (!pressed) {
        Stop(pid);
        return;
    }
    const CpuTimes cpuBefore = ReadCpu();
    screen.Settle(500, ScreenChange, 5000);
    // Nothing on the test screen changes by itself: the next screen is the closing one. From half
    // a second before it is due the screen is watched without sleeping: this process's own
    // wake-up after a long sleep would otherwise be counted as the station's.
    screen.Drain();
    const auto closing =
        screen.FirstChange(ScreenChange, *pressed + TestTimeMs + 30000, *pressed + TestTimeMs - 500);
    const double closingWall = closing ? WallOf(*closing) : 0;
    const CpuTimes cpuAfter = ReadCpu();
    // The archive's writer keeps the end on its thread.
    SleepMs(1500);
    Stop(pid);
    const std::string database = FindArchive(o.home);
    const auto recorded = ReadRecordedEnd(database);
    if (!recorded) {
        std::printf("  no end of the test in the archive %s\n", database.c_str());
        return;
    }
    TimeoutFigures t;
    t.recordLateMs = recorded->testMs - TestTimeMs;
    t.f1Ms = f1.values.front();
    if (closing) t.pixelsLateMs = *closing - *pressed - TestTimeMs;
    if (closing && recorded->endWallMs) t.pixelsAfterEndMs = closingWall - *recorded->endWallMs;
    std::ifstream("/proc/loadavg") >> t.load;
    t.busy = BusyPercent(cpuBefore, cpuAfter);
    // The station's clock counts whole milliseconds and its end is due on one of its ticks: 0 here
    // is an end within the millisecond after it was due, 4 one within the fifth.
    std::printf("  the station's own end mark after its F1 mark + 420 s: %+.0f ms (its clock's whole ms)\n",
                t.recordLateMs);
    if (closing)
        std::printf("  the closing screen's first pixels after its end mark: %+.1f ms (0..1 ms over: the "
                    "record's end time keeps whole ms); after F1 was sent + 420 s: %+.2f ms (F1 sent to the "
                    "test screen's first pixels: %.2f ms)\n",
                    t.pixelsAfterEndMs, t.pixelsLateMs, t.f1Ms);
    else
        std::printf("  no closing screen within 30 s of the end\n");
    std::printf("  load average %.2f at the end, CPU busy %.0f%% over the test\n", t.load, t.busy);
    if (!o.result.empty()) {
        std::ofstream out(o.result, std::ios::app);
        out << t.recordLateMs << ' ' << t.pixelsLateMs << ' ' << t.f1Ms << ' ' << t.load << ' ' << t.busy << ' '
            << t.pixelsAfterEndMs << '\n';
    }
}

// The medians and the worst of the time-outs whose figures are in the files of `folder` (runs of
// --timeout --result, side by side on X servers of their own).
int TimeoutSummary(const std::string& folder) {
    FILE* pipe = popen(("cat '" + folder + "'/* 2>/dev/null").c_str(), "r");
    if (!pipe) return 1;
    Figures record, pixels, afterEnd, f1, load, busy;
    char line[512];
    int failed = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        TimeoutFigures t;
        if (std::sscanf(line, "%lf %lf %lf %lf %lf %lf", &t.recordLateMs, &t.pixelsLateMs, &t.f1Ms, &t.load, &t.busy,
                        &t.pixelsAfterEndMs) != 6) {
            ++failed;
            continue;
        }
        record.Add(t.recordLateMs);
        if (!std::isnan(t.pixelsLateMs)) pixels.Add(t.pixelsLateMs);
        if (!std::isnan(t.pixelsAfterEndMs)) afterEnd.Add(t.pixelsAfterEndMs);
        f1.Add(t.f1Ms);
        load.Add(t.load);
        if (!std::isnan(t.busy)) busy.Add(t.busy);
    }
    pclose(pipe);
    std::printf("\nThe time-out over %zu whole tests (%.0f s each) of the station as shipped, side by side\n",
                record.values.size(), TestTimeMs / 1000);
    if (record.Empty()) {
        std::printf("  no test came to its end\n");
        return 1;
    }
    if (!load.Empty())
        std::printf("Machine: %ld CPUs; load average at the ends %.2f..%.2f; CPU busy over the tests %.0f..%.0f%%\n",
                    sysconf(_SC_NPROCESSORS_ONLN), load.Best(), load.Worst(), busy.Empty() ? 0 : busy.Best(),
                    busy.Empty() ? 0 : busy.Worst());
    std::printf("%-58s %8s %8s %8s\n", "", "median", "best", "worst");
    auto row = [](const char* what, const Figures& f, const char* format) {
        if (f.Empty()) {
            std::printf("%-58s no figures\n", what);
            return;
        }
        std::printf("%-58s ", what);
        std::printf(format, f.Median());
        std::printf(" ");
        std::printf(format, f.Best());
        std::printf(" ");
        std::printf(format, f.Worst());
        std::printf(" ms\n");
    };
    row("the station's own end mark after its F1 mark + 420 s", record, "%8.0f");
    row("the closing screen's first pixels after the end mark", afterEnd, "%8.1f");
    row("the closing screen's first pixels after F1 sent + 420 s", pixels, "%8.2f");
    row("F1 sent to the test screen's first pixels", f1, "%8.2f");
    if (failed) std::printf("  %d runs gave no figures\n", failed);
    std::printf("Goal for the end mark on an idle machine: median under 1 ms (0 above), worst under 5 ms "
                "(4 above): %s\n",
                record.Median() < 1 && record.Worst() < 5 ? "met" : "not met");
    return 0;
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
        else if (a == "--home") o.home = next();
        else if (a == "--rounds") o.rounds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--keys") o.keys = std::max(1, std::atoi(next().c_str()));
        else if (a == "--read-ms") o.readMs = std::atof(next().c_str());
        else if (a == "--timeout") o.timeout = true;
        else if (a == "--shots") o.shots = next();
        else if (a == "--result") o.result = next();
        else throw std::runtime_error("unknown option " + a);
    }
    if (o.station.empty() || o.floor.empty() || o.home.empty())
        throw std::runtime_error("usage: outside_bench --station PROGRAM --floor PROGRAM --home DIR "
                                 "[--rounds N] [--keys N] [--read-ms N] [--timeout] [--shots DIR]");
    return o;
}

}  // namespace

int main(int argc, char* argv[]) try {
    if (argc == 3 && std::string(argv[1]) == "--timeout-summary") return TimeoutSummary(argv[2]);
    const Options o = Parse(argc, argv);
    Watch screen("run.sh");
    if (o.timeout && !o.result.empty()) {
        screen.Settle(500, 1, 5000);
        TimeoutRound(screen, o);
        return 0;
    }
    const Load load;

    Figures start[2], key[2], pss[2];
    StationFigures station;
    screen.Settle(500, 1, 5000);
    for (int i = 0; i < o.rounds; ++i) {
        // The order alternates, so that neither program always follows the other.
        for (int k = 0; k < 2; ++k) {
            const bool stationTurn = (i + k) % 2 == 0;
            Round r{start[stationTurn ? 0 : 1], key[stationTurn ? 0 : 1], pss[stationTurn ? 0 : 1]};
            if (stationTurn)
                StationRound(screen, o, r, station);
            else
                FloorRound(screen, o, r);
        }
        std::fprintf(stderr, "  round %d of %d\n", i + 1, o.rounds);
    }

    std::printf("The station from outside: %d x %d X server, %d interleaved rounds of the station and the floor "
                "(one maximized QLabel)\n",
                screen.Width(), screen.Height(), o.rounds);
    load.Print();
    Rows.Header();
    Rows.Row("exec to the first screen settled", start[0], start[1], "ms");
    Rows.Row("a key to the first changed pixels", key[0], key[1], "ms");
    Rows.Row("F1 to the test screen's first pixels", station.f1, {}, "ms");
    Rows.Row("PSS on the first screen", pss[0], pss[1], "MB");
    Rows.Row("PSS on the test screen", station.testPss, {}, "MB");
    std::fflush(stdout);
    if (o.timeout)
        TimeoutRound(screen, o);
    else
        std::printf("The time-out (one whole 7-minute test): run with --timeout\n");
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "outside_bench: %s\n", e.what());
    return 1;
}
