// How long the Windows backend's PlayCue takes to return while its sound goes on playing: a
// two-second sound from memory, cued again and again; the median and the slowest return in
// milliseconds, next to the length of the sound (a player that waited for its sound would take
// that long). Built with MinGW and run under wine by cue.sh.
//   cue_bench.exe [cues]
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "station/workstation/windows_workstation.h"
#include "tests/e2e/pcm_wav.h"

namespace {

constexpr std::uint32_t Rate = 22050;
constexpr double SoundSeconds = 2.0;


}  // namespace

int main(int argc, char** argv) {
    const int cues = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::vector<std::uint8_t> tone = testsound::ToneWav(Rate, SoundSeconds);
    station::WindowsWorkstation ws(0, [&](const std::string&) { return tone; });
    std::vector<double> ms;
    for (int k = 0; k < cues; ++k) {
        const auto start = std::chrono::steady_clock::now();
        ws.PlayCue("ID_start");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        Sleep(100);  // the sound plays on while the next cue comes
    }
    std::sort(ms.begin(), ms.end());
    std::printf("sound devices: %u\n", waveOutGetNumDevs());
    std::printf("PlayCue returns after: median %.2f ms, slowest %.2f ms over %d cues of a %.0f ms sound\n",
                ms[ms.size() / 2], ms.back(), cues, SoundSeconds * 1000);
    return 0;
}
