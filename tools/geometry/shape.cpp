/*
 * Shapes are kept as sorted lists of quarter cells, and a search decides whether a set of pieces
 * fills a target. Parse, Rotated and Mirrored only compute raw units and leave sorting and
 * shifting to the constructor, so equality is a plain comparison of lists. Connected's binary
 * search and the solver's choice of anchor both rely on that order. CanAssemble compares areas
 * first, then lets Solver place pieces one by one on a grid of free quarters, undoing each
 * placement that leads nowhere.
 */
#include "shape.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace geometry {

Shape::Shape(std::vector<Unit> units) {
    // unique removes only adjacent duplicates, so the sort must come first. The shift below
    // subtracts the same offset from every unit, which keeps the order without a second sort.
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    // No units means width and height 0; going on would overflow in maxX - minX + 1.
    if (units.empty())
        return;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const Unit& u : units) {
        // The quarter later serves as a shift count and an array index, so a value outside 0 to 3
        // is refused here.
        if (u.q < North || u.q > West)
            throw std::invalid_argument("quarter out of range");
        minX = std::min(minX, u.x);
        maxX = std::max(maxX, u.x);
        minY = std::min(minY, u.y);
        maxY = std::max(maxY, u.y);
    }
    for (Unit& u : units) {
        u.x -= minX;
        u.y -= minY;
    }
    m_units = std::move(units);
    m_width = maxX - minX + 1;
    m_height = maxY - minY + 1;
    m_cells.assign(static_cast<std::size_t>(m_width * m_height), 0);
    for (const Unit& u : m_units)
        m_cells[static_cast<std::size_t>(u.y * m_width + u.x)] |= static_cast<std::uint8_t>(1 << u.q);
}

// Rows may differ in length. Empty rows and columns around the drawing vanish in the constructor:
// {"..", ".#"} gives a 1 x 1 shape.
Shape Shape::Parse(std::initializer_list<std::string_view> rows) {
    std::vector<Unit> units;
    int y = 0;
    for (std::string_view row : rows) {
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            const char ch = row[static_cast<std::size_t>(x)];
            int quarters = 0;
            switch (ch) {
            case '#': quarters = 0xF; break;
            case '.': quarters = 0; break;
            case 'L': quarters = (1 << South) | (1 << West); break;
            case 'J': quarters = (1 << South) | (1 << East); break;
            case 'F': quarters = (1 << North) | (1 << West); break;
            case '7': quarters = (1 << North) | (1 << East); break;
            default: throw std::invalid_argument("unknown cell '" + std::string(1, ch) + "'");
            }
            for (int q = North; q <= West; ++q) {
                if ((quarters >> q) & 1)
                    units.push_back({y, x, q});
            }
        }
        ++y;
    }
    return Shape(std::move(units));
}

std::uint8_t Shape::CellMask(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_cells[static_cast<std::size_t>(y * m_width + x)];
}

Shape Shape::Rotated(int quarterTurns) const {
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 3,
    // three clockwise turns.
    int turns = ((quarterTurns % 4) + 4) % 4;
    std::vector<Unit> units = m_units;
    // Coordinates may go negative here, since the constructor shifts them back. The north quarter
    // at x = 2, y = 0 becomes the east quarter at x = -1, y = 2.
    for (int t = 0; t < turns; ++t) {
        // Clockwise with y downwards: the cell centre (x, y) goes to (-y, x); north becomes east.
        for (Unit& u : units)
            u = {u.x, -u.y - 1, (u.q + 1) % 4};
    }
    return Shape(std::move(units));
}

Shape Shape::Mirrored() const {
    // Negating x reverses the columns, and east and west swap while north and south stay, so an
    // 'L' cell becomes a 'J'.
    std::vector<Unit> units = m_units;
    for (Unit& u : units)
        u = {u.y, -u.x, u.q == East ? West : u.q == West ? East : u.q};
    return Shape(std::move(units));
}

Shape Shape::Canonical() const {
    Shape best = *this;
    for (int t = 1; t < 4; ++t)
        best = std::min(best, Rotated(t));
    return best;
}

bool Shape::Connected() const {
    if (m_units.empty())
        return false;
    std::vector<bool> seen(m_units.size(), false);
    auto indexOf = [&](Unit u) -> long {
        auto it = std::lower_bound(m_units.begin(), m_units.end(), u);
        return (it != m_units.end() && *it == u) ? it - m_units.begin() : -1;
    };
    // Flood fill from the first unit. Units are marked when pushed, not when popped, so each is
    // counted once in reached.
    std::vector<std::size_t> stack{0};
    seen[0] = true;
    std::size_t reached = 1;
    while (!stack.empty()) {
        Unit u = m_units[stack.back()];
        stack.pop_back();
        Unit across = u;
        switch (u.q) {
        case North: across = {u.y - 1, u.x, South}; break;
        case South: across = {u.y + 1, u.x, North}; break;
        case East: across = {u.y, u.x + 1, West}; break;
        default: across = {u.y, u.x - 1, East}; break;
        }
        // The quarters before and after this one share a diagonal edge with it. The opposite
        // quarter meets it only at the cell's centre, so it is no neighbour.
        const Unit neighbours[] = {{u.y, u.x, (u.q + 1) % 4}, {u.y, u.x, (u.q + 3) % 4}, across};
        for (Unit n : neighbours) {
            long i = indexOf(n);
            if (i >= 0 && !seen[static_cast<std::size_t>(i)]) {
                seen[static_cast<std::size_t>(i)] = true;
                ++reached;
                stack.push_back(static_cast<std::size_t>(i));
            }
        }
    }
    return reached == m_units.size();
}

bool Shape::Contains(double u, double v) const {
    if (u < 0 || v < 0 || u >= m_width || v >= m_height)
        return false;
    int x = static_cast<int>(u);
    int y = static_cast<int>(v);
    std::uint8_t mask = CellMask(x, y);
    if (mask == 0)
        return false;
    if (mask == 0xF)
        return true;
    // The nearest side of the cell tells which triangle holds the point: du = 0.2, dv = 0.5 gives
    // distances 0.5, 0.8, 0.5, 0.2, so west.
    double du = u - x, dv = v - y;
    const double distance[4] = {dv, 1 - du, 1 - dv, du};
    int nearest = North;
    for (int q = East; q <= West; ++q) {
        if (distance[q] < distance[nearest])
            nearest = q;
    }
    return (mask >> nearest) & 1;
}

namespace {

// Exact cover of the target's units, filled in their order: the first open unit must be the
// first unit of whichever piece covers it, because every earlier unit is taken already.
class Solver {
public:
    Solver(const std::vector<Shape>& pieces, const Shape& target) : m_target(target) {
        m_width = target.Width();
        m_height = target.Height();
        m_free.assign(static_cast<std::size_t>(m_width * m_height * 4), false);
        for (const Unit& u : target.Units())
            m_free[Index(u.x, u.y, u.q)] = true;
        for (const Shape& piece : pieces) {
            // Only distinct turns are kept: a single whole cell has one, a bar of two cells has
            // two.
            std::vector<Shape> turns;
            for (int t = 0; t < 4; ++t) {
                Shape turned = piece.Rotated(t);
                if (std::find(turns.begin(), turns.end(), turned) == turns.end())
                    turns.push_back(turned);
            }
            m_turns.push_back(std::move(turns));
        }
        // Equal pieces are tried in one order only.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // The loop keeps the last equal piece before this one, which forms a chain: three
            // equal pieces get -1, 0, 1, and each waits until its predecessor is placed.
            m_sameAsEarlier.push_back(-1);
            for (std::size_t j = 0; j < i; ++j) {
                if (pieces[i].Canonical() == pieces[j].Canonical())
                    m_sameAsEarlier.back() = static_cast<int>(j);
            }
        }
        m_used.assign(pieces.size(), false);
        m_remaining = target.Quarters();
    }

    // Each call places one piece and recurses. On failure the grid, m_used and m_remaining are
    // back as they were on entry; on success they stay filled.
    bool Solve() {
        if (m_remaining == 0)
            return true;
        std::size_t first = 0;
        // Needs no bound: m_remaining above 0 means some quarter is still free.
        while (!m_free[first])
            ++first;
        const int q = static_cast<int>(first % 4);
        const int cell = static_cast<int>(first / 4);
        const int x = cell % m_width, y = cell / m_width;
        for (std::size_t p = 0; p < m_turns.size(); ++p) {
            if (m_used[p])
                continue;
            if (m_sameAsEarlier[p] >= 0 && !m_used[static_cast<std::size_t>(m_sameAsEarlier[p])])
                continue;
            for (const Shape& turn : m_turns[p]) {
                const Unit& anchor = turn.Units().front();
                // Moving a piece by whole cells never changes a quarter, so a turn whose first
                // unit has another quarter cannot start here.
                if (anchor.q != q)
                    continue;
                // dx can be negative, because the first unit of the top row need not lie in column
                // 0; Fits rejects what sticks out.
                const int dx = x - anchor.x, dy = y - anchor.y;
                if (!Fits(turn, dx, dy))
                    continue;
                Mark(turn, dx, dy, false);
                m_used[p] = true;
                m_remaining -= turn.Quarters();
                if (Solve())
                    return true;
                m_remaining += turn.Quarters();
                m_used[p] = false;
                Mark(turn, dx, dy, true);
            }
        }
        return false;
    }

private:
    // Same order as Unit's comparison, so the lowest free index is the first open unit. With width
    // 6, x = 1, y = 2, q = 3 gives 55, which Solve splits back into quarter 3 and cell 13.
    std::size_t Index(int x, int y, int q) const {
        return static_cast<std::size_t>((y * m_width + x) * 4 + q);
    }
    bool Fits(const Shape& s, int dx, int dy) const {
        for (const Unit& u : s.Units()) {
            int x = u.x + dx, y = u.y + dy;
            // The bounds must be tested before Index, since x = m_width would land on the first
            // cell of the next row.
            if (x < 0 || y < 0 || x >= m_width || y >= m_height || !m_free[Index(x, y, u.q)])
                return false;
        }
        return true;
    }
    void Mark(const Shape& s, int dx, int dy, bool free) {
        for (const Unit& u : s.Units())
            m_free[Index(u.x + dx, u.y + dy, u.q)] = free;
    }

    const Shape& m_target;
    int m_width = 0, m_height = 0;
    std::vector<bool> m_free;
    std::vector<std::vector<Shape>> m_turns;
    std::vector<int> m_sameAsEarlier;
    std::vector<bool> m_used;
    int m_remaining = 0;
};

}  // namespace

// Empty pieces are refused because Solve reads the first unit of every turn.
bool CanAssemble(const std::vector<Shape>& pieces, const Shape& target) {
    int area = 0;
    for (const Shape& p : pieces) {
        if (p.Quarters() == 0)
            return false;
        area += p.Quarters();
    }
    // With equal areas and no overlap, a full cover must use every piece, which Solve itself does
    // not check.
    if (area != target.Quarters())
        return false;
    return Solver(pieces, target).Solve();
}

}  // namespace geometry
