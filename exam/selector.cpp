#include "selector.h"

namespace exam {

SpeedButton::SpeedButton(SelectorBoard& board, SelectorButtonLook look, int groupIndex,
                         bool allowAllUp)
    : m_board(board), m_look(std::move(look)), m_groupIndex(groupIndex), m_allowAllUp(allowAllUp) {}

bool SpeedButton::SameGroup(const SpeedButton& other) const {
    return &other != this && m_groupIndex != 0 && other.m_groupIndex == m_groupIndex &&
           other.m_look.parent == m_look.parent;
}

void SpeedButton::SetDown(bool down) {
    if (m_groupIndex == 0) down = false;
    if (down == m_down) return;
    if (!down && !m_allowAllUp) return;
    m_down = down;
    if (down) {
        for (auto& other : m_board.m_buttons) {
            if (SameGroup(*other) && other->m_down) {
                other->m_down = false;
                m_board.Changed(*other);
            }
        }
    }
    m_board.Changed(*this);
}

void SpeedButton::SetAllowAllUp(bool allow) {
    m_allowAllUp = allow;
    for (auto& other : m_board.m_buttons)
        if (SameGroup(*other)) other->m_allowAllUp = allow;
}

void SpeedButton::SetFontColour(Colour colour) {
    if (colour == m_fontColour) return;
    m_fontColour = colour;
    m_board.Changed(*this);
}

void SpeedButton::Click() {
    SetDown(!m_down);
    if (OnClick) OnClick();
}

SpeedButton& SelectorBoard::Create(const SelectorButtonLook& look, int groupIndex,
                                   bool allowAllUp) {
    m_buttons.push_back(std::make_unique<SpeedButton>(*this, look, groupIndex, allowAllUp));
    SpeedButton& button = *m_buttons.back();
    if (m_listener) m_listener->ButtonCreated(button);
    return button;
}

void SelectorBoard::Changed(SpeedButton& button) {
    if (m_listener) m_listener->ButtonChanged(button);
}

}  // namespace exam
