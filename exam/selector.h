#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

namespace exam {

class SelectorBoard;

// How a selector button looks and where it stands; fixed when it is created.
struct SelectorButtonLook {
    std::string caption;
    Element parent = Element::gbAnswerNum;
    int left = 0, top = 0, width = 0, height = 0;
    int fontPointSize = 8;  // face "System", bold
};

// A speed button: drawn on its parent, never takes the focus, and belongs to the group of
// buttons with the same non-zero group number and the same parent.
class SpeedButton {
public:
    SpeedButton(SelectorBoard& board, SelectorButtonLook look, int groupIndex, bool allowAllUp);
    SpeedButton(const SpeedButton&) = delete;
    SpeedButton& operator=(const SpeedButton&) = delete;

    const SelectorButtonLook& Look() const { return m_look; }
    bool Down() const { return m_down; }
    bool AllowAllUp() const { return m_allowAllUp; }
    bool Enabled() const { return m_enabled; }
    Colour FontColour() const { return m_fontColour; }

    // A button outside a group is never pressed, and a pressed button stays pressed while its
    // group does not allow all up; pressing a button releases the pressed one of its group.
    void SetDown(bool down);
    // Allow-all-up belongs to the whole group.
    void SetAllowAllUp(bool allow);
    void SetFontColour(Colour colour);
    // A click toggles the pressed state by the rules of SetDown, then runs the click handler
    // whether or not the state changed.
    void Click();

    std::function<void()> OnClick;

private:
    friend class SelectorBoard;
    bool SameGroup(const SpeedButton& other) const;

    SelectorBoard& m_board;
    SelectorButtonLook m_look;
    int m_groupIndex;
    bool m_allowAllUp;
    bool m_down = false;
    bool m_enabled = true;
    Colour m_fontColour = Black;
};

// Every selector button the main window owns, in the order of creation. Buttons live as long as
// the board; a second set of rows is created over the first, which stays underneath.
class SelectorBoard {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void ButtonCreated(SpeedButton& button) = 0;
        virtual void ButtonChanged(SpeedButton& button) = 0;
    };

    SpeedButton& Create(const SelectorButtonLook& look, int groupIndex, bool allowAllUp);
    const std::vector<std::unique_ptr<SpeedButton>>& Buttons() const { return m_buttons; }
    void SetListener(Listener* listener) { m_listener = listener; }

private:
    friend class SpeedButton;
    void Changed(SpeedButton& button);

    std::vector<std::unique_ptr<SpeedButton>> m_buttons;
    Listener* m_listener = nullptr;
};

}  // namespace exam
