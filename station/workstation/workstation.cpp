#include "workstation.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "content/content.h"
#if defined(_WIN32)
#include "windows_workstation.h"
#else
#include "cue_player.h"
#include "wav_decoder.h"
#include "x11_workstation.h"
#endif

namespace station {
namespace {

SoundSource EmbeddedSounds() {
    return [](const std::string& name) {
        const QByteArray bytes = content::SoundData(name);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
}

// Each platform's build has the backends its platform can run; the others give nothing.
#if defined(_WIN32)
std::unique_ptr<exam::Workstation> MakeX11Backend(WorkstationHost&, SoundSource) { return nullptr; }

std::unique_ptr<exam::Workstation> MakeWindowsBackend(WorkstationHost& host, SoundSource sounds) {
    return std::make_unique<WindowsWorkstation>(host.NativeWindowHandle(), std::move(sounds));
}
#else
ScreenRect PrimaryScreenInPixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return {qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
            qRound(g.height() * ratio)};
}

std::unique_ptr<exam::Workstation> MakeX11Backend(WorkstationHost& host, SoundSource sounds) {
    // The player lives as long as the backend that holds it.
    auto player = std::make_shared<CuePlayer>();
    auto play = [player, sounds = std::move(sounds)](const std::string& name) {
        if (!sounds) return;
        std::vector<std::uint8_t> bytes = sounds(name);
        if (!bytes.empty()) player->PlayWav(std::move(bytes));
    };
    return std::make_unique<X11Workstation>(host, std::string{}, &PrimaryScreenInPixels,
                                            std::move(play));
}

std::unique_ptr<exam::Workstation> MakeWindowsBackend(WorkstationHost&, SoundSource) { return nullptr; }
#endif

}  // namespace

WorkstationBackend BackendForPlatform(std::string_view platformName) {
    if (platformName == "xcb") return WorkstationBackend::X11;
    if (platformName == "windows") return WorkstationBackend::Windows;
    return WorkstationBackend::Recording;
}

std::unique_ptr<exam::Workstation> CreateWorkstation(WorkstationHost& host) {
    return CreateWorkstation(host, EmbeddedSounds());
}

std::unique_ptr<exam::Workstation> CreateWorkstation(WorkstationHost& host, SoundSource sounds) {
    std::unique_ptr<exam::Workstation> backend;
    switch (BackendForPlatform(QGuiApplication::platformName().toStdString())) {
        case WorkstationBackend::X11:
            backend = MakeX11Backend(host, std::move(sounds));
            break;
        case WorkstationBackend::Windows:
            backend = MakeWindowsBackend(host, std::move(sounds));
            break;
        case WorkstationBackend::Recording:
            break;
    }
    if (!backend) backend = std::make_unique<RecordingWorkstation>();
    return backend;
}

}  // namespace station
