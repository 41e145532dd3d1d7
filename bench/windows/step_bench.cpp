// One task step of a running station as the examinee sees it, from outside the program: the time
// from a real key press (XTest) to the first change of the screen's pixels, over alternating
// Right and Left presses on the test screen. The same measure for the Linux build and for the
// Windows build under wine (whose desktop is one X window), so the two can be compared.
//   step_bench <steps> [x y w h]   the screen region to watch (default: the whole screen)
// Prints "median best worst" in milliseconds on one line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Watched {
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
};

// A step redraws the task's picture and the selectors: far more than a blinking text cursor,
// which must not pass for one.
constexpr std::size_t StepPixels = 2000;

std::size_t ChangedPixels(const std::vector<char>& a, const std::vector<char>& b) {
    if (a.size() != b.size()) return a.size() / 4;
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 4) != 0) ++changed;
    return changed;
}

std::vector<char> Grab(Display* display, const Watched& r) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<char> bytes(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * r.h);
    XDestroyImage(image);
    return bytes;
}

void Press(Display* display, KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// Until the region has not changed for `quietMs`, or `limitMs` have passed.
void Settle(Display* display, const Watched& r, double quietMs, double limitMs) {
    const double start = NowMs();
    std::vector<char> last = Grab(display, r);
    double since = NowMs();
    while (NowMs() - start < limitMs && NowMs() - since < quietMs) {
        usleep(2000);
        std::vector<char> now = Grab(display, r);
        if (now != last) {
            last = std::move(now);
            since = NowMs();
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "step_bench: no X display\n");
        return 1;
    }
    Watched region{0, 0, static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display))),
                  static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)))};
    if (argc > 5) {
        region = {std::atoi(argv[2]), std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])),
                  static_cast<unsigned>(std::atoi(argv[5]))};
    }
    std::vector<double> times;
    Settle(display, region, 500, 5000);
    for (int i = 0; i < steps; ++i) {
        const std::vector<char> before = Grab(display, region);
        const double start = NowMs();
        Press(display, i % 2 == 0 ? XK_Right : XK_Left);
        double changed = -1;
        while (NowMs() - start < 5000) {
            if (ChangedPixels(Grab(display, region), before) >= StepPixels) {
                changed = NowMs() - start;
                break;
            }
            usleep(200);
        }
        if (changed < 0) {
            std::fprintf(stderr, "step_bench: step %d changed no task on screen within 5 s\n", i + 1);
            return 1;
        }
        times.push_back(changed);
        Settle(display, region, 300, 5000);
    }
    // What one look at the region costs: the resolution of the figures above.
    const double grabStart = NowMs();
    for (int i = 0; i < 10; ++i) Grab(display, region);
    std::fprintf(stderr, "  one look at the watched region: %.1f ms\n", (NowMs() - grabStart) / 10);
    XCloseDisplay(display);
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.1f\n", times[times.size() / 2], times.front(), times.back());
    return 0;
}
