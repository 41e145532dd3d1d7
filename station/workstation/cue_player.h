#pragma once

// Plays decoded sounds through Qt Multimedia without blocking the thread that asks for them.

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

#include "wav_decoder.h"

class QAudioSink;
class QIODevice;

namespace station {

class CuePlayer final : public QObject {
public:
    explicit CuePlayer(QObject* parent = nullptr);
    ~CuePlayer() override;
    Q_DISABLE_COPY_MOVE(CuePlayer)

    // Starts the sound and returns at once; a sound still playing is cut off, as a new cue replaces
    // the old one. Without an output device, or with one that refuses the format, nothing happens
    // and nothing is reported.
    void Play(const DecodedSound& sound);
    void Stop();

    // True while a sound is being fed to an output device.
    bool IsPlaying() const { return m_sink != nullptr; }

private:
    void Feed();
    void OnStateChanged();

    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_output = nullptr;
    QByteArray m_pcm;
    qsizetype m_written = 0;
    QTimer m_feedTimer;
};

}  // namespace station
