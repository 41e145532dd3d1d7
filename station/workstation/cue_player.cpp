#include "cue_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace station {
namespace {
// Often enough that a device buffer of a few tenths of a second never runs dry.
constexpr int FeedIntervalMs = 20;
}  // namespace

CuePlayer::CuePlayer(QObject* parent) : QObject(parent) {
    m_feedTimer.setInterval(FeedIntervalMs);
    connect(&m_feedTimer, &QTimer::timeout, this, [this] { Feed(); });
}

CuePlayer::~CuePlayer() { Stop(); }

void CuePlayer::Play(const DecodedSound& sound) {
    Stop();
    if (sound.channels <= 0 || sound.sampleRate <= 0 || sound.samples.empty()) return;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    QAudioFormat format;
    format.setSampleRate(sound.sampleRate);
    format.setChannelCount(sound.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return;

    m_pcm = QByteArray(reinterpret_cast<const char*>(sound.samples.data()),
                       static_cast<qsizetype>(sound.samples.size() * sizeof(std::int16_t)));
    m_written = 0;
    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this] { OnStateChanged(); });
    m_output = m_sink->start();
    if (m_output == nullptr) {
        Stop();
        return;
    }
    Feed();
    if (m_sink && m_written < m_pcm.size()) m_feedTimer.start();
}

void CuePlayer::Stop() {
    m_feedTimer.stop();
    m_output = nullptr;
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        // The sink may be inside one of its own signals when the sound ends.
        m_sink.release()->deleteLater();
    }
    m_pcm.clear();
    m_written = 0;
}

void CuePlayer::Feed() {
    if (!m_sink || m_output == nullptr) return;
    const qsizetype room = m_sink->bytesFree();
    const qsizetype chunk = std::min(room, m_pcm.size() - m_written);
    if (chunk > 0) {
        const qint64 n = m_output->write(m_pcm.constData() + m_written, chunk);
        if (n > 0) m_written += static_cast<qsizetype>(n);
    }
    if (m_written >= m_pcm.size()) m_feedTimer.stop();
}

void CuePlayer::OnStateChanged() {
    if (!m_sink) return;
    const QAudio::State state = m_sink->state();
    // Idle with everything written: the device has played the last sample.
    if ((state == QAudio::IdleState && m_written >= m_pcm.size()) || state == QAudio::StoppedState) {
        Stop();
    }
}

}  // namespace station
