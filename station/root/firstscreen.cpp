/*
 * Holds cue names back until the first screen is shown, then passes them straight on.
 */
#include "firstscreen.h"

#include <utility>

namespace station {

FirstScreenWorkstation::FirstScreenWorkstation(std::unique_ptr<exam::Workstation> real) : m_real(std::move(real)) {}

void FirstScreenWorkstation::FirstScreenShown() {
    if (m_shown) return;
    m_shown = true;
    // With m_shown set and the queue moved out first, a cue requested during this loop plays
    // directly and cannot disturb the iteration.
    for (const std::string& cue : std::exchange(m_waiting, {})) m_real->PlayCue(cue);
}

void FirstScreenWorkstation::PlayCue(const std::string& name) {
    if (m_shown)
        m_real->PlayCue(name);
    else
        m_waiting.push_back(name);
}

}  // namespace station
