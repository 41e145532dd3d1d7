// Figures of the running station in a real X server (run it under Xvfb with a window manager,
// see run.sh):
//  - from the start of the process to the first painted frame of its maximized window: the
//    moment the middle of the screen shows the button face of the sign-in screen;
//  - the memory of the running station: its proportional set size (shared pages counted once
//    per sharer) from /proc.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside_common.h"

namespace {

using outside::NowMs;

// The button face of the classic look.
bool IsButtonFace(unsigned long pixel) {
    const long r = static_cast<long>((pixel >> 16) & 0xFF), g = static_cast<long>((pixel >> 8) & 0xFF),
               b = static_cast<long>(pixel & 0xFF);
    return std::labs(r - 212) <= 2 && std::labs(g - 208) <= 2 && std::labs(b - 200) <= 2;
}

unsigned long PixelAt(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

}  // namespace

int main(int argc, char* argv[]) {
    const char* program = argc > 1 ? argv[1] : ORVID_STATION_PROGRAM;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run this under Xvfb with a window manager (run.sh)\n");
        return 1;
    }
    const int cx = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int cy = DisplayHeight(display, DefaultScreen(display)) / 2;
    if (IsButtonFace(PixelAt(display, cx, cy))) {
        std::fprintf(stderr, "the middle of the screen already shows a button face\n");
        return 1;
    }

    std::vector<double> firstFrameMs;
    for (int run = 0; run < runs; ++run) {
        const double start = NowMs();
        const pid_t pid = outside::Start({program});
        double shown = -1;
        while (NowMs() - start < 10000) {
            if (IsButtonFace(PixelAt(display, cx, cy))) {
                shown = NowMs() - start;
                break;
            }
            usleep(500);
        }
        if (shown < 0) {
            std::fprintf(stderr, "run %d: no frame within 10 s\n", run + 1);
        } else {
            firstFrameMs.push_back(shown);
        }
        if (run == runs - 1) {
            usleep(1500 * 1000);
            std::printf("Memory of the running station (PSS): %.1f MB\n", outside::PssMb(pid));
        }
        outside::Stop(pid);
        // Until the screen is clear again.
        for (int i = 0; i < 2000 && IsButtonFace(PixelAt(display, cx, cy)); ++i) usleep(1000);
    }
    XCloseDisplay(display);
    if (firstFrameMs.empty()) return 1;
    std::sort(firstFrameMs.begin(), firstFrameMs.end());
    std::printf("Process start to first painted frame: median %.1f ms, best %.1f ms, worst %.1f ms (%zu runs)\n",
                firstFrameMs[firstFrameMs.size() / 2], firstFrameMs.front(), firstFrameMs.back(),
                firstFrameMs.size());
    return 0;
}
