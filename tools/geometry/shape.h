#pragma once

// Figures and pieces of the test pictures. A shape is a set of quarter cells on a square grid:
// every cell is split by its two diagonals into four triangles (north, east, south, west). A
// whole cell holds all four; a half cell cut along a diagonal holds two neighbouring quarters.
// So pieces with straight and 45-degree edges can be turned, compared and fitted exactly.

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace geometry {

enum Quarter : int { North = 0, East = 1, South = 2, West = 3 };

// Ordered by row, then column, then quarter: the order in which the solver fills a figure.
struct Unit {
    int y = 0;
    int x = 0;
    int q = North;
    auto operator<=>(const Unit&) const = default;
};

class Shape {
public:
    Shape() = default;
    // Moves the units so that the topmost row and the leftmost column are 0; sorts them.
    explicit Shape(std::vector<Unit> units);

    // Rows of characters: '#' a whole cell, '.' nothing, and half cells named after the corner
    // they fill: 'L' lower left, 'J' lower right, 'F' upper left, '7' upper right.
    static Shape Parse(std::initializer_list<std::string_view> rows);

    const std::vector<Unit>& Units() const { return m_units; }
    int Quarters() const { return static_cast<int>(m_units.size()); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Quarters present in cell (x, y) as bits 1 << Quarter; 0 outside the bounding box.
    std::uint8_t CellMask(int x, int y) const;

    // Turned clockwise on the screen (y grows downwards) by quarterTurns * 90 degrees.
    Shape Rotated(int quarterTurns) const;
    // Turned over about a vertical line; the test never allows this to a piece.
    Shape Mirrored() const;
    // The least of the four turns: equal for shapes that differ only by a turn.
    Shape Canonical() const;
    // True when every unit can be reached from every other through shared edges.
    bool Connected() const;
    // Whether the point (u, v), in cells from the bounding box's top-left corner, lies inside.
    // A point on a diagonal belongs to the first nearest side in the order N, E, S, W.
    bool Contains(double u, double v) const;

    bool operator==(const Shape& other) const { return m_units == other.m_units; }
    auto operator<=>(const Shape& other) const { return m_units <=> other.m_units; }

private:
    std::vector<Unit> m_units;
    std::vector<std::uint8_t> m_cells;  // bounding box, row-major
    int m_width = 0;
    int m_height = 0;
};

// True when the pieces, each turned by a multiple of 90 degrees (never mirrored) and moved, cover
// the target exactly, without overlap and without a gap. Exhaustive: false is a proof. Trying
// grid places only loses nothing: every corner of a piece or figure is a grid point, so the
// lowest, leftmost point not yet covered is one, and the piece that covers the area just above
// and to the right of it has a corner there, which puts that piece on the grid as well.
bool CanAssemble(const std::vector<Shape>& pieces, const Shape& target);

}  // namespace geometry
