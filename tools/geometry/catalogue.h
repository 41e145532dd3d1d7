#pragma once

// The one description of everything drawn in the test: the ten answer figures, how each task
// cuts its keyed figure into pieces and where the pieces lie in the task picture, and the worked
// examples. The content generator draws the pictures from it; the tests prove the test with it.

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
