#include "wav_decoder.h"

#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace station {
namespace {

// The functions of libsndfile the decoder calls, loaded for each decoding and let go after it:
// the library brings its codecs' libraries with it (FLAC, Vorbis, Opus, MPEG), which a program
// that plays no sound (the results window, the command line) never loads and the station does
// not keep for the whole test between its two sounds.
class SndFile {
public:
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    SndFile() : m_library(dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL)) {
        if (!m_library) return;
        openVirtual = Symbol<decltype(&sf_open_virtual)>("sf_open_virtual");
        close = Symbol<decltype(&sf_close)>("sf_close");
        readShort = Symbol<decltype(&sf_readf_short)>("sf_readf_short");
        chunkIterator = Symbol<decltype(&sf_get_chunk_iterator)>("sf_get_chunk_iterator");
        chunkSize = Symbol<decltype(&sf_get_chunk_size)>("sf_get_chunk_size");
        chunkData = Symbol<decltype(&sf_get_chunk_data)>("sf_get_chunk_data");
    }
    ~SndFile() {
        if (m_library) dlclose(m_library);
    }

    bool Loaded() const {
        return openVirtual && close && readShort && chunkIterator && chunkSize && chunkData;
    }

    decltype(&sf_open_virtual) openVirtual = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_readf_short) readShort = nullptr;
    decltype(&sf_get_chunk_iterator) chunkIterator = nullptr;
    decltype(&sf_get_chunk_size) chunkSize = nullptr;
    decltype(&sf_get_chunk_data) chunkData = nullptr;

private:
    template <class F>
    F Symbol(const char* name) {
        return reinterpret_cast<F>(dlsym(m_library, name));
    }
    void* m_library = nullptr;
};

struct MemoryReader {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t Length(void* user) { return static_cast<MemoryReader*>(user)->size; }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += r->position;
    else if (whence == SEEK_END) target += r->size;
    if (target < 0 || target > r->size) return -1;
    r->position = target;
    return r->position;
}

sf_count_t Read(void* ptr, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(r->size - r->position, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(ptr, r->data + r->position, static_cast<std::size_t>(n));
    r->position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<MemoryReader*>(user)->position; }

// The sample count (frames) of the `fact` chunk, when the sound has one.
std::optional<sf_count_t> FactFrames(const SndFile& sf, SNDFILE* file) {
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, "fact", 4);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* it = sf.chunkIterator(file, &wanted);
    if (it == nullptr) return std::nullopt;
    SF_CHUNK_INFO info{};
    if (sf.chunkSize(it, &info) != SF_ERR_NO_ERROR || info.datalen < 4) return std::nullopt;
    std::vector<unsigned char> bytes(info.datalen);
    info.data = bytes.data();
    if (sf.chunkData(it, &info) != SF_ERR_NO_ERROR) return std::nullopt;
    const std::uint32_t frames = static_cast<std::uint32_t>(bytes[0]) |
                                 static_cast<std::uint32_t>(bytes[1]) << 8 |
                                 static_cast<std::uint32_t>(bytes[2]) << 16 |
                                 static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<sf_count_t>(frames);
}

bool IsPlainPcm(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return true;
        default:
            return false;
    }
}

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void SetLe32(unsigned char* p, std::size_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// An MS ADPCM sound may end inside its last block (the `fact` chunk tells where); libsndfile
// drops such a short block. This copy pads the data with silence to whole blocks, so the decoder
// gets the last block and the `fact` count cuts the padding off again. Empty when no padding is
// needed.
std::vector<unsigned char> PaddedToWholeBlocks(const unsigned char* data, std::size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return {};
    std::size_t blockAlign = 0;
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::size_t length = Le32(data + at + 4);
        if (std::memcmp(data + at, "fmt ", 4) == 0 && length >= 16 && at + 8 + 16 <= size &&
            (data[at + 8] | data[at + 9] << 8) == 2) {
            blockAlign = static_cast<std::size_t>(data[at + 20] | data[at + 21] << 8);
        }
        if (std::memcmp(data + at, "data", 4) == 0) {
            // A file cut off inside its data is left as it is: nothing is made up for it.
            const std::size_t n = length;
            if (blockAlign == 0 || n % blockAlign == 0 || n > size - at - 8) return {};
            const std::size_t fill = blockAlign - n % blockAlign;
            const std::size_t after = std::min(size, at + 8 + n + (n & 1));
            std::vector<unsigned char> padded(data, data + at + 8 + n);
            padded.insert(padded.end(), fill, 0);
            padded.insert(padded.end(), data + after, data + size);
            SetLe32(padded.data() + at + 4, n + fill);
            SetLe32(padded.data() + 4, padded.size() - 8);
            return padded;
        }
        at += 8 + length + (length & 1);
    }
    return {};
}

}  // namespace

std::optional<DecodedSound> DecodeWav(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 ||
        size > static_cast<std::size_t>(std::numeric_limits<sf_count_t>::max())) {
        return std::nullopt;
    }
    const SndFile sf;
    if (!sf.Loaded()) return std::nullopt;
    const std::vector<unsigned char> padded = PaddedToWholeBlocks(static_cast<const unsigned char*>(data), size);
    if (!padded.empty()) {
        data = padded.data();
        size = padded.size();
    }
    MemoryReader reader{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf.openVirtual(&io, SFM_READ, &info, &reader);
    if (file == nullptr) return std::nullopt;

    DecodedSound sound;
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf.close(file);
        return std::nullopt;
    }
    sf_count_t frames = info.frames;
    // Plain PCM has no padding to cut, and some writers leave its `fact` chunk at zero.
    if (!IsPlainPcm(info.format)) {
        if (const auto fact = FactFrames(sf, file); fact && *fact < frames) frames = *fact;
    }

    sound.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = frames > 0 ? sf.readShort(file, sound.samples.data(), frames) : 0;
    sf.close(file);
    sound.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) *
                         static_cast<std::size_t>(info.channels));
    return sound;
}

}  // namespace station
