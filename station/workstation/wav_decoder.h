#pragma once

// Decoding of an embedded WAV sound held in memory into 16-bit PCM. Plain C++ over libsndfile,
// which is loaded while a sound is decoded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace station {

struct DecodedSound {
    int channels = 0;
    int sampleRate = 0;
    // Interleaved 16-bit samples, channels per frame.
    std::vector<std::int16_t> samples;

    std::int64_t Frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

// Decodes the WAV bytes (any encoding libsndfile reads, MS ADPCM and 8-bit PCM among them). A
// compressed sound is cut to the sample count of its `fact` chunk, since the decoder delivers
// whole blocks. Returns nothing for bytes that are not a readable sound, and when libsndfile
// cannot be loaded (the station is then silent).
std::optional<DecodedSound> DecodeWav(const void* data, std::size_t size);

}  // namespace station
