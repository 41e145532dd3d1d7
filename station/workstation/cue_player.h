#pragma once

// Plays decoded sounds on the desktop's sound server (PulseAudio, or PipeWire through the same
// interface) from a thread of its own, so that the thread that asks for a sound never waits for
// it. The server's client library is loaded only while a sound plays.

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "wav_decoder.h"

namespace station {

class CuePlayer final {
public:
    CuePlayer() = default;
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Starts the sound and returns at once; a sound still playing is cut off, as a new cue
    // replaces the old one. Without a sound server, or with one that refuses the format, nothing
    // plays and nothing is reported.
    void Play(const DecodedSound& sound);
    // The same for a WAV sound as it is stored: decoded on the player's thread (a sound that
    // cannot be decoded plays nothing).
    void PlayWav(std::vector<std::uint8_t> wav);
    void Stop();

    // True from Play until the sound has been played to its end, cut off, or found to have no
    // way out.
    bool IsPlaying() const;

    // Whether this machine has a sound server that takes a sound.
    static bool OutputAvailable();

private:
    struct Playback;
    void Start(std::shared_ptr<Playback> playback);
    void JoinFinished();

    std::shared_ptr<Playback> m_current;
    std::vector<std::pair<std::shared_ptr<Playback>, std::thread>> m_threads;
};

}  // namespace station
