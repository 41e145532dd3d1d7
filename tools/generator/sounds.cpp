/*
 * Synthesises two chimes and stores them as WAV files in memory. Chime mixes the notes into 16-bit
 * samples, EncodeWav lets libsndfile encode them through callbacks that work on a Memory object,
 * and Tidy rebuilds the result with exact chunk sizes. The sample counts fixed at the top drive
 * both the synthesis and the byte counts given to Tidy, so they must agree with the chosen format.
 */
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "generator.h"

namespace generator {

namespace {

constexpr int SampleRate = 22050;
// Lengths in samples, about 2.12 and 1.86 seconds at this rate.
constexpr sf_count_t StartSamples = 46806;
constexpr sf_count_t FinishSamples = 41057;
constexpr double Pi = 3.14159265358979323846;

struct Note {
    double frequency;
    double start;  // seconds
};

// Soft bell-like notes: a few decaying partials each, a gentle attack, and a fade at both
// ends of the whole sound so that it starts and stops without a click. The loudest moment
// stays well below full scale.
std::vector<short> Chime(const std::vector<Note>& notes, sf_count_t length) {
    std::vector<double> mix(static_cast<std::size_t>(length), 0.0);
    // Pairs of frequency ratio and level. The decay rate grows with the ratio, 3.0 per second for
    // the first partial and 5.4 for the third, so a note loses its brightness before it fades.
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.28}, {3.0, 0.08}, {4.2, 0.03}};
    for (const Note& n : notes) {
        // A note at 0.25 s begins at sample 5512 and rings to the end of the sound, so later notes
        // are added on top of it.
        const auto first = static_cast<sf_count_t>(n.start * SampleRate);
        for (sf_count_t i = first; i < length; ++i) {
            const double t = static_cast<double>(i - first) / SampleRate;
            const double attack = std::min(1.0, t / 0.012);
            double v = 0;
            for (const auto& [ratio, level] : partials)
                v += level * std::exp(-t * (1.8 + 1.2 * ratio)) * std::sin(2 * Pi * n.frequency * ratio * t);
            mix[static_cast<std::size_t>(i)] += attack * v;
        }
    }
    // The peak is measured before the fades, which can only lower it, so output stays within 0.42
    // of full scale, about 13762. At least one note must sound, or the gain would divide by zero.
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const auto fadeIn = static_cast<sf_count_t>(0.010 * SampleRate);
    const auto fadeOut = static_cast<sf_count_t>(0.250 * SampleRate);
    std::vector<short> out(mix.size());
    for (sf_count_t i = 0; i < length; ++i) {
        double gain = 0.42 / peak;
        if (i < fadeIn)
            gain *= 0.5 - 0.5 * std::cos(Pi * static_cast<double>(i) / static_cast<double>(fadeIn));
        // The fade covers 5512 samples and reaches zero exactly at the last one, where length - 1
        // - i is 0.
        if (i >= length - fadeOut)
            gain *= 0.5 - 0.5 * std::cos(Pi * static_cast<double>(length - 1 - i) / static_cast<double>(fadeOut));
        out[static_cast<std::size_t>(i)] = static_cast<short>(std::lrint(32767.0 * gain * mix[static_cast<std::size_t>(i)]));
    }
    return out;
}

// libsndfile writing into memory.
struct Memory {
    Bytes data;
    sf_count_t position = 0;
};
sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<Memory*>(user)->data.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : static_cast<sf_count_t>(m->data.size());
    m->position = base + offset;
    return m->position;
}
sf_count_t Read(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    // Cuts the request to what remains, and to nothing when the position lies past the end.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, static_cast<sf_count_t>(m->data.size()) - m->position));
    std::memcpy(ptr, m->data.data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}
sf_count_t Write(const void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    // Grows the data only when the write passes its end, so writing after a seek back replaces
    // bytes in place, as a header update needs.
    if (m->position + count > static_cast<sf_count_t>(m->data.size()))
        m->data.resize(static_cast<std::size_t>(m->position + count));
    std::memcpy(m->data.data() + m->position, ptr, static_cast<std::size_t>(count));
    m->position += count;
    return count;
}
sf_count_t Tell(void* user) { return static_cast<Memory*>(user)->position; }

Bytes EncodeWav(const std::vector<short>& samples, int format) {
    Memory memory;
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    // No handle exists after a failed open, so the error text is asked for with a null one.
    if (!file)
        throw std::runtime_error(std::string("libsndfile: ") + sf_strerror(nullptr));
    const sf_count_t written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing flushes the last block and completes the header, so memory.data must not be taken
    // before it.
    sf_close(file);
    if (written != static_cast<sf_count_t>(samples.size()))
        throw std::runtime_error("libsndfile wrote fewer samples than given");
    return memory.data;
}

// Reads a little-endian value; the caller must make sure that four bytes are there. Each byte is
// widened before the shift so that the top one cannot reach a sign bit.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Rebuilds the file with only its "fmt ", "fact" (with `factSamples`) and "data" chunks, the
// data cut to `dataBytes`. libsndfile writes whole ADPCM blocks; the sound ends inside the last.
Bytes Tidy(const Bytes& wav, std::uint32_t dataBytes, bool fact, std::uint32_t factSamples) {
    // The format chunk is kept with its 8-byte header, but only the contents of the data chunk,
    // because its size is written anew.
    Bytes fmt, data;
    // The walk starts after the 12 bytes of RIFF, size and WAVE, and needs 8 bytes for a chunk
    // header.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        std::string id(reinterpret_cast<const char*>(&wav[at]), 4);
        std::uint32_t size = Get32(wav, at + 4);
        if (id == "fmt ")
            fmt.assign(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at + 8 + size));
        if (id == "data") {
            size = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(wav.size() - at - 8));
            data.assign(wav.begin() + static_cast<long>(at + 8), wav.begin() + static_cast<long>(at + 8 + size));
        }
        // An odd chunk is followed by a pad byte that its size does not count.
        at += 8 + size + (size & 1);
    }
    if (fmt.empty() || data.size() < dataBytes)
        throw std::runtime_error("unexpected layout of the written sound");
    data.resize(dataBytes);
    Bytes out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    out.insert(out.end(), fmt.begin(), fmt.end());
    if (fact) {
        out.insert(out.end(), {'f', 'a', 'c', 't'});
        Put32(out, 4);
        Put32(out, factSamples);
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    out.insert(out.end(), data.begin(), data.end());
    if (dataBytes & 1)
        out.push_back(0);  // chunks keep an even length
    // The RIFF size leaves out its own 8-byte header but counts the pad byte, so it is filled in
    // last.
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(riff >> (8 * i));
    return out;
}

}  // namespace

void AddSounds(Files& files) {
    // A rising major triad at the start, a falling one at the end: C6, E6, G6.
    std::vector<short> start = Chime({{1046.50, 0.0}, {1318.51, 0.22}, {1567.98, 0.44}}, StartSamples);
    std::vector<short> finish = Chime({{1567.98, 0.0}, {1318.51, 0.25}, {1046.50, 0.50}}, FinishSamples);

    // 46 blocks of 1012 samples, then a block of 7 header bytes (2 samples) and 126 bytes of
    // 4-bit samples: 46806 samples in 23685 bytes.
    constexpr std::uint32_t blockSamples = 1012, blockAlign = 512;
    const auto whole = static_cast<std::uint32_t>(StartSamples) / blockSamples;
    const auto rest = static_cast<std::uint32_t>(StartSamples) - whole * blockSamples;
    // The last block holds 254 samples: 2 in its header and 252 packed two to a byte. The + 1
    // rounds an odd count up.
    const std::uint32_t adpcmBytes = whole * blockAlign + (rest > 0 ? 7 + (rest - 2 + 1) / 2 : 0);
    files.emplace_back("sounds/ID_START.wav",
                       Tidy(EncodeWav(start, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM), adpcmBytes, true,
                            static_cast<std::uint32_t>(StartSamples)));
    // With 8-bit samples the byte count equals the sample count. 41057 is odd, so Tidy adds a pad
    // byte; plain PCM gets no fact chunk.
    files.emplace_back("sounds/ID_FINISH.wav", Tidy(EncodeWav(finish, SF_FORMAT_WAV | SF_FORMAT_PCM_U8),
                                                    static_cast<std::uint32_t>(FinishSamples), false, 0));
}

}  // namespace generator
