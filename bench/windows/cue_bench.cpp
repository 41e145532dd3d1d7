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

namespace {

constexpr std::uint32_t Rate = 22050;
constexpr double SoundSeconds = 2.0;

// A 440 Hz tone, 16-bit mono PCM in a WAV file's layout.
std::vector<std::uint8_t> Tone() {
    const auto frames = static_cast<std::uint32_t>(Rate * SoundSeconds);
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(Rate, 4);
    put(Rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / Rate);
        put(static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xFFFFu, 2);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int cues = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::vector<std::uint8_t> tone = Tone();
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
