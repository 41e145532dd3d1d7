#pragma once

// The platform's workstation, whose sounds wait for the station's first screen: the start
// sound's thread, its decoding and the sound server's libraries (a dozen of them, loaded while
// the window is being made) would otherwise hold up the blank first screen. Everything else
// goes straight on: the taskbar, for one, is hidden before the window first shows.

#include <memory>
#include <string>
#include <vector>

#include "exam/ports.h"

namespace station {

class FirstScreenWorkstation final : public exam::Workstation {
public:
    explicit FirstScreenWorkstation(std::unique_ptr<exam::Workstation> real);

    // Plays, in their order, the sounds asked for so far; from here on each plays at once.
    // Sounds still waiting when the station goes are dropped.
    void FirstScreenShown();
    bool Shown() const { return m_shown; }

    void PlayCue(const std::string& name) override;
    void SetKeyboardLayout(const std::string& layoutCode) override { m_real->SetKeyboardLayout(layoutCode); }
    void HideTaskbar() override { m_real->HideTaskbar(); }
    void ShowTaskbar() override { m_real->ShowTaskbar(); }
    void MovePointer(std::uint16_t x, std::uint16_t y) override { m_real->MovePointer(x, y); }
    void AddAboutCommand() override { m_real->AddAboutCommand(); }

private:
    std::unique_ptr<exam::Workstation> m_real;
    std::vector<std::string> m_waiting;
    bool m_shown = false;
};

}  // namespace station
