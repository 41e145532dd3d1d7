/*
 * Picks the workstation backend from the name of the Qt platform in use and hands it the sound
 * source. The overload without sounds passes on the embedded ones. The platform name is known only
 * once the QGuiApplication exists, so create that first.
 */
#include "workstation.h"

#include <QGuiApplication>

#include <memory>

#include "content/content.h"
#include "platformbackends.h"

namespace station {
namespace {

SoundSource EmbeddedSounds() {
    return [](const std::string& name) {
        // The lambda copies the bytes into a vector, so the backends need no Qt type.
        const QByteArray bytes = content::SoundData(name);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
}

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
    // Covers both the Recording case and a factory that gave no backend, so the caller always gets
    // an object.
    if (!backend) backend = std::make_unique<RecordingWorkstation>();
    return backend;
}

}  // namespace station
