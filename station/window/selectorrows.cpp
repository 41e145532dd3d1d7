#include "selectorrows.h"

#include <QWidget>

#include "exam/ports.h"

#include "fonts.h"
#include "widgets.h"

namespace station {

SelectorRows::SelectorRows(QWidget& form, exam::SelectorBoard& board, std::function<void(std::function<void()>)> run)
    : m_form(form), m_board(board), m_run(std::move(run)) {
    m_board.SetListener(this);
}

SelectorRows::~SelectorRows() {
    m_board.SetListener(nullptr);
    // The widgets draw the board's buttons: they go first.
    for (auto& [button, widget] : m_widgets) delete widget;
}

SpeedButtonWidget* SelectorRows::WidgetOf(const exam::SpeedButton* button) const {
    auto it = m_widgets.find(button);
    return it == m_widgets.end() ? nullptr : it->second;
}

void SelectorRows::ButtonCreated(exam::SpeedButton& button) {
    const exam::SelectorButtonLook& look = button.Look();
    QWidget* parent = m_form.findChild<QWidget*>(QString::fromLatin1(exam::ElementName(look.parent)));
    if (!parent) throw exam::ToolkitError(std::string("No element ") + exam::ElementName(look.parent));
    auto* widget = new SpeedButtonWidget(parent, &button);
    const QString caption = QString::fromStdString(look.caption);
    widget->setObjectName((look.parent == exam::Element::gbAnswerNum ? QStringLiteral("AnswerButton")
                                                                      : QStringLiteral("TaskButton")) +
                          caption);
    widget->setText(caption);
    widget->setFont(DesignFont(Face::System, PixelsOfPoints(look.fontPointSize), true));
    widget->setGeometry(look.left, look.top, look.width, look.height);
    QObject::connect(widget, &SpeedButtonWidget::clicked, &m_form, [this, &button] { m_run([&button] { button.Click(); }); });
    // A newer row lies over an earlier one and takes the clicks.
    widget->show();
    widget->raise();
    m_widgets[&button] = widget;
}

void SelectorRows::ButtonChanged(exam::SpeedButton& button) {
    if (SpeedButtonWidget* widget = WidgetOf(&button)) widget->update();
}

}  // namespace station
