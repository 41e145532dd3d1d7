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
#include "outside_common.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace outside;

// The screen counts as settled when nothing of ScreenChange or more is drawn for this long.
constexpr double SettleQuietMs = 700;
// A key's drawing has ended when nothing more is drawn for this long (less than the pause after
// which the window reads the chosen row's examination).
constexpr double KeyQuietMs = 100;

struct Options {
    std::string station, floor, shots;
    int rounds = 10;
    int keys = 8;
};

const Table Rows(46, "results");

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
    Watch screen("run_results.sh");
    const Load load;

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

    std::printf("The results window from outside: %d x %d X server, %d interleaved rounds of `--results` and the "
                "floor (one maximized QLabel)\n",
                screen.Width(), screen.Height(), o.rounds);
    load.Print();
    Rows.Header();
    Rows.Row("exec to the first pixels", results.first, floor.first, "ms");
    Rows.Row("exec to the screen settled", results.settled, floor.settled, "ms");
    Rows.Row("a key to the first changed pixels", results.keyFirst, floor.keyFirst, "ms");
    Rows.Row("a key to its last changed pixels", results.keyLast, floor.keyLast, "ms");
    Rows.Row("PSS once settled", results.pss, floor.pss, "MB");
    std::printf("(goals: the results window settled within 1.5x of the floor; a key's last pixels under 16 ms)\n");
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "outside_results: %s\n", e.what());
    return 1;
}
