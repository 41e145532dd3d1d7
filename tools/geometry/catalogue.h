#pragma once

// The one description of everything drawn in the test: the ten answer figures, how each task
// cuts its keyed figure into pieces and where the pieces lie in the task picture, and the worked
// examples. The content generator draws the pictures from it; the tests prove the test with it.
//
// How the test is made:
// - Figures are unions of grid cells and half cells cut along a diagonal, so that pieces have
//   straight and 45-degree edges only, and fitting them is exact. Set A (tasks 1 to 12) uses
//   whole cells, 20 per figure; set B (tasks 13 to 20) adds slopes, 18 cells per figure. All ten
//   figures fill a 6 x 5 box, so neither area nor size tells them apart, and no figure is another
//   turned or turned over.
// - A task cuts the figure that the answer key names into pieces grown from random cells, the
//   smallest piece first, so they come out of similar size; later tasks have more pieces (3 to 6)
//   and cut some cells along their diagonal. Seeds are tried in a fixed order until the pieces
//   are whole, at least two cells each, form no other figure of the set (an exhaustive search
//   over all quarter turns and places), differ from every other cut of the same figure, and can
//   be scattered.
// - The pieces are turned at random and scattered at the scale of the answer figures, 22 pixels a
//   cell, at least 9 pixels apart and 5 pixels from the edge.

#include <array>
#include <cstdint>
#include <vector>

#include "shape.h"

namespace geometry {

inline constexpr int TaskPictureWidth = 253;
inline constexpr int TaskPictureHeight = 213;
inline constexpr int AnswerPictureWidth = 189;
inline constexpr int AnswerPictureHeight = 159;
inline constexpr int ExamplePictureWidth = 562;
inline constexpr int ExamplePictureHeight = 539;
inline constexpr int ExampleTaskCount = 4;
inline constexpr int ExampleAnswerCount = 5;

// The answer the instruction text gives for example task 1..4.
inline constexpr std::array<int, ExampleTaskCount> ExampleKey = {1, 5, 2, 4};

// A shape as drawn: already turned, its bounding box's top-left corner at (left, top) pixels.
struct Placed {
    Shape shape;
    int left = 0;
    int top = 0;
};

// One picture: its size, the pixels per cell, and the shapes drawn in it.
struct Layout {
    int width = 0;
    int height = 0;
    int scale = 0;
    std::vector<Placed> items;

    std::vector<Shape> Shapes() const;
};

using FigureSet = std::array<Shape, 5>;

struct Catalogue {
    FigureSet setA;  // answer figures 1..5 of tasks 1..12 (pictures 21..25)
    FigureSet setB;  // answer figures 1..5 of tasks 13..20 (pictures 26..30)
    std::array<Layout, 31> pictures;  // indexed by picture number 1..30; [0] is empty
    FigureSet exampleFigures;
    std::array<Layout, ExampleTaskCount> exampleTasks;
    std::array<Layout, ExampleAnswerCount> exampleAnswers;

    const FigureSet& SetOfTask(int task) const { return task > 12 ? setB : setA; }
};

// Built on first use from fixed seeds; the same on every run.
const Catalogue& TheCatalogue();

// For every pixel of the layout: 0 where nothing is drawn, i + 1 where item i covers the centre
// of the pixel. Row-major, width * height values.
std::vector<int> Rasterize(const Layout& layout);

}  // namespace geometry
