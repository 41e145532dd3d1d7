#pragma once

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace results {

// Draws the list's cells as the style draws them, each kept as drawn: a keystroke that brings rows
// back (Backspace, a cleared search) copies their cells instead of laying out and drawing every
// text again. A cell is drawn anew when anything it shows changes: its text, its colour, its
// size, whether it is selected, alternate, current or in an active window.
class ListCellDelegate final : public QStyledItemDelegate {
public:
    explicit ListCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // How many cells have been drawn anew (not copied).
    int Drawn() const { return m_drawn; }
    // Forgets every kept cell (the look of the list has changed).
    void Forget() { m_cells.clear(); }

private:
    mutable QCache<QString, QPixmap> m_cells;
    mutable int m_drawn = 0;
};

}  // namespace results
