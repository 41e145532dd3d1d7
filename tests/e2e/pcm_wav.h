// Sounds for the tests and benchmarks of the sound players, made in memory: a mono PCM WAV file
// assembled byte by byte, and a tone in one.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsound {

// A mono PCM WAV file of the given samples (bits per sample: 8 or 16), with a fact chunk when
// fact is given.
inline std::vector<std::uint8_t> PcmWav(const std::vector<std::uint8_t>& data, int bits,
                                        std::uint32_t rate,
                                        std::optional<std::uint32_t> fact = std::nullopt) {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const auto blockAlign = static_cast<std::uint32_t>(bits / 8);
    tag("RIFF");
    put(static_cast<std::uint32_t>(4 + 24 + (fact ? 12 : 0) + 8 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * blockAlign, 4);
    put(blockAlign, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    if (fact) {
        tag("fact");
        put(4, 4);
        put(*fact, 4);
    }
    tag("data");
    put(static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 440 Hz tone of the given length, 16-bit.
inline std::vector<std::uint8_t> ToneWav(std::uint32_t rate, double seconds) {
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    std::vector<std::uint8_t> samples;
    samples.reserve(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate);
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        samples.push_back(static_cast<std::uint8_t>(s & 0xFFu));
        samples.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    return PcmWav(samples, 16, rate);
}

}  // namespace testsound
