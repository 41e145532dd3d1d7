#pragma once

// The examination's selector buttons drawn as widgets: a widget for each button the board
// creates, placed by its look, repainted when its state changes, its clicks handed back to the
// button.

#include <functional>
#include <unordered_map>

#include "exam/selector.h"

class QWidget;

namespace station {

class SpeedButtonWidget;

class SelectorRows final : private exam::SelectorBoard::Listener {
public:
    // `run` runs a click's handler as the window runs every handler.
    SelectorRows(QWidget& form, exam::SelectorBoard& board, std::function<void(std::function<void()>)> run);
    ~SelectorRows() override;
    SelectorRows(const SelectorRows&) = delete;
    SelectorRows& operator=(const SelectorRows&) = delete;

    SpeedButtonWidget* WidgetOf(const exam::SpeedButton* button) const;

private:
    void ButtonCreated(exam::SpeedButton& button) override;
    void ButtonChanged(exam::SpeedButton& button) override;

    QWidget& m_form;
    exam::SelectorBoard& m_board;
    std::function<void(std::function<void()>)> m_run;
    std::unordered_map<const exam::SpeedButton*, SpeedButtonWidget*> m_widgets;
};

}  // namespace station
