#include "listcells.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace results {

namespace {

// The cells of several screens of rows (about 6 MB of pixels): what a few keystrokes and their
// Backspaces show.
constexpr qsizetype KeptPixels = 1'500'000;

}  // namespace

ListCellDelegate::ListCellDelegate(QObject* parent) : QStyledItemDelegate(parent), m_cells(KeptPixels) {}

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPalette& colours = opt.palette;
    CellKey key;
    key.column = index.column();
    key.size = opt.rect.size();
    key.flags = qint64(opt.state) | qint64(opt.features) << 32 | qint64(opt.displayAlignment) << 40 |
                qint64(opt.textElideMode) << 52 | qint64(opt.backgroundBrush.style()) << 56;
    key.colours = {opt.backgroundBrush.color().rgba(), colours.color(QPalette::Text).rgba(),
                   colours.color(QPalette::HighlightedText).rgba(), colours.color(QPalette::Highlight).rgba(),
                   colours.color(QPalette::Base).rgba(), colours.color(QPalette::AlternateBase).rgba()};
    key.ratio = ratio;
    key.font = opt.font;
    key.text = opt.text;
    if (const QPixmap* kept = m_cells.object(key)) {
        painter->drawPixmap(opt.rect.topLeft(), *kept);
        return;
    }
    // Drawn on the list's own background, as it is drawn straight onto the list.
    auto* cell = new QPixmap((QSizeF(opt.rect.size()) * ratio).toSize());
    cell->setDevicePixelRatio(ratio);
    cell->fill(colours.color(QPalette::Base));
    {
        QPainter p(cell);
        p.setFont(painter->font());
        p.setPen(painter->pen());
        p.translate(-opt.rect.topLeft());
        // The row's own background (alternate, selected), which the list draws under each cell.
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &p, widget);
        QStyledItemDelegate::paint(&p, option, index);
    }
    ++m_drawn;
    painter->drawPixmap(opt.rect.topLeft(), *cell);
    m_cells.insert(key, cell, qsizetype(cell->width()) * cell->height());
}

}  // namespace results
