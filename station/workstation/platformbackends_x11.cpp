#include "platformbackends.h"

#include <QGuiApplication>
#include <QScreen>

#include "cue_player.h"
#include "wav_decoder.h"
#include "x11_workstation.h"

namespace station {

namespace {

ScreenRect PrimaryScreenInPixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return {qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
            qRound(g.height() * ratio)};
}

}  // namespace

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

}  // namespace station
