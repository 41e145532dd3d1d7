#include "widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <qdrawutil.h>

#include "exam/selector.h"

namespace station {

// --- SpeedButtonWidget -------------------------------------------------------------------------

SpeedButtonWidget::SpeedButtonWidget(QWidget* parent, exam::SpeedButton* model)
    : QAbstractButton(parent), m_model(model) {
    setFocusPolicy(Qt::NoFocus);
}

bool SpeedButtonWidget::Sunken() const { return isDown() || (m_model && m_model->Down()); }

QColor SpeedButtonWidget::CaptionColour() const {
    if (m_model) {
        const exam::Colour c = m_model->FontColour();
        return QColor(c.r, c.g, c.b);
    }
    return palette().color(QPalette::ButtonText);
}

void SpeedButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= Sunken() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
    QRect area = rect();
    if (Sunken()) area.translate(1, 1);
    painter.setFont(font());
    painter.setPen(CaptionColour());
    painter.drawText(area, Qt::AlignCenter, text());
}

// --- GlyphButton ---------------------------------------------------------------------------------

GlyphButton::GlyphButton(QWidget* parent, const QPixmap& normal, const QPixmap& disabled,
                         int spacing)
    : QPushButton(parent), m_normal(normal), m_disabled(disabled), m_spacing(spacing) {}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const QPixmap& glyph = isEnabled() ? m_normal : m_disabled;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int glyphWidth = glyph.isNull() ? 0 : glyph.width() + m_spacing;
    int x = (width() - glyphWidth - textWidth) / 2;
    const int shift = isDown() ? 1 : 0;
    if (!glyph.isNull()) {
        painter.drawPixmap(x + shift, (height() - glyph.height()) / 2 + shift, glyph);
        x += glyphWidth;
    }
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::ButtonText));
    const QRect textArea(x + shift, shift, textWidth + 1, height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// --- MemoWidget ----------------------------------------------------------------------------------

MemoWidget::MemoWidget(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTabChangesFocus(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void MemoWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QStringList MemoWidget::Lines() const {
    if (m_empty) return {};
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void MemoWidget::SetLines(const QStringList& lines) {
    setPlainText(lines.join(QLatin1Char('\n')));
    m_empty = lines.isEmpty();
}

void MemoWidget::AddLine(const QString& line) {
    if (m_empty) {
        setPlainText(line);
        m_empty = false;
    } else {
        // appendPlainText would fill a first empty line instead of adding one after it.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(line);
    }
}

void MemoWidget::ClearLines() {
    clear();
    m_empty = true;
}

void MemoWidget::SetCentred(bool centred) {
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

bool MemoWidget::Centred() const {
    return document()->defaultTextOption().alignment() & Qt::AlignHCenter;
}

// --- StatusBarWidget -----------------------------------------------------------------------------

StatusBarWidget::StatusBarWidget(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < PanelCount; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(1);
        panel->setAlignment(Qt::AlignCenter);
        panel->setTextFormat(Qt::PlainText);
        m_panels[static_cast<std::size_t>(i)] = panel;
    }
}

QString StatusBarWidget::PanelText(int panel) const { return Panel(panel)->text(); }

void StatusBarWidget::SetPanelText(int panel, const QString& text) { Panel(panel)->setText(text); }

void StatusBarWidget::resizeEvent(QResizeEvent*) {
    int x = 0;
    for (int i = 0; i < PanelCount; ++i) {
        const int w = i < PanelCount - 1 ? FixedWidths[static_cast<std::size_t>(i)]
                                         : std::max(0, width() - x);
        Panel(i)->setGeometry(x, 2, w - 2, height() - 2);
        x += w;
    }
}

// --- ShadowLabel ---------------------------------------------------------------------------------

ShadowLabel::ShadowLabel(QWidget* parent, const QString& text) : QWidget(parent), m_text(text) {}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect().translated(1, 1), flags, m_text);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), flags, m_text);
}

// --- BevelPanel ----------------------------------------------------------------------------------

BevelPanel::BevelPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
}

}  // namespace station
