#pragma once

#include <QCache>
#include <QFont>
#include <QHashFunctions>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <array>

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

    // Everything a cell's pixels depend on.
    struct CellKey {
        int column = 0;
        QSize size;
        qint64 flags = 0;  // state, features, alignment, elision and the background's brush style
        std::array<QRgb, 6> colours{};
        qreal ratio = 1;
        QFont font;
        QString text;
        bool operator==(const CellKey&) const = default;
    };
    friend size_t qHash(const CellKey& key, size_t seed) {
        return qHashMulti(seed, key.column, key.size.width(), key.size.height(), key.flags, key.colours[0],
                          key.colours[1], key.colours[2], key.colours[3], key.colours[4], key.colours[5], key.ratio,
                          key.font, key.text);
    }

private:
    mutable QCache<CellKey, QPixmap> m_cells;
    mutable int m_drawn = 0;
};

}  // namespace results
