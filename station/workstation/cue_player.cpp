#include "cue_player.h"

#include <dlfcn.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>

namespace station {

namespace {

// The few functions of the server's simple client library, loaded when the first sound plays.
// The library cannot be unloaded again (it says so itself): it stays for the later sounds.
class PulseSimple {
public:
    static const PulseSimple& Get() {
        static const PulseSimple loaded;
        return loaded;
    }

    bool Loaded() const { return open && write && latency && flush && close; }

    pa_simple* Open(int sampleRate, int channels) const {
        pa_sample_spec sample{};
        sample.format = PA_SAMPLE_S16NE;
        sample.rate = static_cast<std::uint32_t>(sampleRate);
        sample.channels = static_cast<std::uint8_t>(channels);
        int error = 0;
        return open(nullptr, "ORVID-Figure", PA_STREAM_PLAYBACK, nullptr, "cue", &sample, nullptr, nullptr, &error);
    }

    decltype(&pa_simple_new) open = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_get_latency) latency = nullptr;
    decltype(&pa_simple_flush) flush = nullptr;
    decltype(&pa_simple_free) close = nullptr;

private:
    PulseSimple() : m_library(dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL)) {
        if (!m_library) return;
        open = Symbol<decltype(&pa_simple_new)>("pa_simple_new");
        write = Symbol<decltype(&pa_simple_write)>("pa_simple_write");
        latency = Symbol<decltype(&pa_simple_get_latency)>("pa_simple_get_latency");
        flush = Symbol<decltype(&pa_simple_flush)>("pa_simple_flush");
        close = Symbol<decltype(&pa_simple_free)>("pa_simple_free");
    }
    template <class F>
    F Symbol(const char* name) {
        return reinterpret_cast<F>(dlsym(m_library, name));
    }
    void* m_library = nullptr;
};

}  // namespace

struct CuePlayer::Playback {
    DecodedSound sound;
    // A sound still to be decoded: on the player's thread, so that the decoder's library is
    // loaded and the sound decoded while the asking thread goes on.
    std::vector<std::uint8_t> wav;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};

    void Run() {
        if (!wav.empty() && !cancelled) {
            if (auto decoded = DecodeWav(wav.data(), wav.size())) sound = std::move(*decoded);
        }
        wav = {};
        PlayAll();
        // The player keeps its last cue until the next one; its samples are not kept with it.
        sound = {};
        done = true;
    }

    void PlayAll() {
        if (sound.channels <= 0 || sound.channels > 8 || sound.sampleRate <= 0 || sound.samples.empty()) return;
        const PulseSimple& pulse = PulseSimple::Get();
        if (!pulse.Loaded()) return;
        pa_simple* stream = pulse.Open(sound.sampleRate, sound.channels);
        if (!stream) return;
        // A twentieth of a second at a time, so that a cut-off takes effect at once.
        const std::size_t chunk =
            static_cast<std::size_t>(sound.sampleRate) * static_cast<std::size_t>(sound.channels) / 20;
        int error = 0;
        bool failed = false;
        for (std::size_t at = 0; at < sound.samples.size() && !cancelled && !failed;) {
            const std::size_t n = std::min(chunk, sound.samples.size() - at);
            failed = pulse.write(stream, sound.samples.data() + at, n * sizeof(std::int16_t), &error) < 0;
            at += n;
        }
        // Until the server has played the last sample; a cut-off drops what it still holds.
        const pa_usec_t left = failed ? 0 : pulse.latency(stream, &error);
        if (left != static_cast<pa_usec_t>(-1)) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(left);
            while (!cancelled && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (cancelled) pulse.flush(stream, &error);
        pulse.close(stream);
    }
};

CuePlayer::~CuePlayer() {
    Stop();
    for (auto& [playback, thread] : m_threads) thread.join();
}

void CuePlayer::Play(const DecodedSound& sound) {
    auto playback = std::make_shared<Playback>();
    playback->sound = sound;
    Start(std::move(playback));
}

void CuePlayer::PlayWav(std::vector<std::uint8_t> wav) {
    auto playback = std::make_shared<Playback>();
    playback->wav = std::move(wav);
    Start(std::move(playback));
}

void CuePlayer::Start(std::shared_ptr<Playback> playback) {
    Stop();
    JoinFinished();
    m_current = playback;
    m_threads.emplace_back(playback, std::thread([playback] { playback->Run(); }));
}

void CuePlayer::Stop() {
    if (m_current) m_current->cancelled = true;
    m_current.reset();
}

bool CuePlayer::IsPlaying() const { return m_current && !m_current->done; }

void CuePlayer::JoinFinished() {
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->first->done) {
            it->second.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

bool CuePlayer::OutputAvailable() {
    const PulseSimple& pulse = PulseSimple::Get();
    if (!pulse.Loaded()) return false;
    pa_simple* stream = pulse.Open(22050, 1);
    if (!stream) return false;
    pulse.close(stream);
    return true;
}

}  // namespace station
