// The proof that the pictures form the test the answer key describes: the solver, shown to be
// right on small cases, then run on every task and worked example; and the fairness rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "exam/constants.h"
#include "tools/geometry/catalogue.h"

namespace {

using geometry::CanAssemble;
using geometry::Shape;

Shape S(std::initializer_list<std::string_view> rows) { return Shape::Parse(rows); }

TEST(Shape, TurnsAndMirrors) {
    const Shape l = S({"#.", "#.", "##"});
    EXPECT_EQ(l.Rotated(1), S({"###", "#.."}));
    EXPECT_EQ(l.Rotated(2), S({"##", ".#", ".#"}));
    EXPECT_EQ(l.Rotated(4), l);
    EXPECT_EQ(l.Rotated(-1), l.Rotated(3));
    EXPECT_EQ(l.Mirrored(), S({".#", ".#", "##"}));
    // Half cells turn with their cell: lower-right, lower-left, upper-left, upper-right.
    EXPECT_EQ(S({"J"}).Rotated(1), S({"L"}));
    EXPECT_EQ(S({"J"}).Rotated(2), S({"F"}));
    EXPECT_EQ(S({"J"}).Rotated(3), S({"7"}));
    EXPECT_EQ(S({"J"}).Mirrored(), S({"L"}));
    EXPECT_EQ(l.Canonical(), l.Rotated(3).Canonical());
    EXPECT_NE(l.Canonical(), l.Mirrored().Canonical());
    EXPECT_THROW(S({"#x"}), std::invalid_argument);
}

TEST(Shape, ConnectsOnlyThroughEdges) {
    const struct {
        Shape shape;
        bool connected;
    } cases[] = {
        {S({"##", ".#"}), true},
        {S({"#.", ".#"}), false},  // corners only
        // A half cell touches its neighbour along a side only where it keeps that side:
        // L lower left (south, west), J lower right (south, east), F upper left (north, west),
        // 7 upper right (north, east).
        {S({"J#"}), true},
        {S({"L#"}), false},
        {S({"F#"}), false},
        {S({"7#"}), true},
        {S({"#L"}), true},
        {S({"#J"}), false},
        {S({"J.", ".F"}), false},
        {S({"J", "7"}), true},
        {S({"7", "J"}), false},
        {S({"L", "F"}), true},
        {S({"F", "L"}), false},
        {S({"J", "L"}), false},
        {S({"J", "#"}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shape.Connected(), c.connected) << ::testing::PrintToString(c.shape.Quarters());
}

TEST(Shape, ContainsFollowsTheDiagonals) {
    const Shape lowerRight = S({"J"});
    EXPECT_TRUE(lowerRight.Contains(0.9, 0.9));
    EXPECT_TRUE(lowerRight.Contains(0.6, 0.5));
    EXPECT_FALSE(lowerRight.Contains(0.1, 0.1));
    EXPECT_FALSE(lowerRight.Contains(0.4, 0.5));
    EXPECT_FALSE(lowerRight.Contains(1.0, 0.5));  // outside the box
    const Shape ring = S({"###", "#.#", "###"});
    EXPECT_TRUE(ring.Contains(0.5, 0.5));
    EXPECT_FALSE(ring.Contains(1.5, 1.5));
}

TEST(Solver, ProvesSmallCases) {
    const struct {
        const char* what;
        std::vector<Shape> pieces;
        Shape target;
        bool assembles;
    } cases[] = {
        {"two dominoes make a square", {S({"##"}), S({"##"})}, S({"##", "##"}), true},
        {"a piece must be turned", {S({"#", "#", "#"})}, S({"###"}), true},
        {"an L and a cell make a square", {S({"#.", "##"}), S({"#"})}, S({"##", "##"}), true},
        {"a mirror image is not a turn", {S({".##", "##."})}, S({"##.", ".##"}), false},
        {"an L cannot be turned over", {S({"#.", "#.", "##"}), S({"##"})}, S({".#.", ".#.", "##.", "##."}).Rotated(0), false},
        {"the area must agree", {S({"##"})}, S({"###"}), false},
        {"equal area, wrong outline", {S({"###"}), S({"#"})}, S({"##", "##"}), false},
        {"two triangles make a cell", {S({"J"}), S({"J"})}, S({"#"}), true},
        {"a triangle turns into a corner", {S({"#L"}), S({"7"})}, S({"##"}), true},
        {"two triangles and a cell make a domino", {S({"#"}), S({"J"}), S({"J"})}, S({"#", "#"}), true},
        {"a half cell turns half way", {S({"#L"})}, S({"7#"}), true},
        {"a half cell is not turned over", {S({"#L"})}, S({"J#"}), false},
        {"a triangle fills a triangle", {S({"#"}), S({"J"})}, S({"#L"}), true},
        {"a whole cell is not two triangles", {S({"#"})}, S({"7J"}), false},
        {"a ring of four dominoes", {S({"##"}), S({"##"}), S({"##"}), S({"##"})}, S({"###", "#.#", "###"}), true},
        {"the hole stays empty", {S({"###"}), S({"###"}), S({"##"}), S({"#"})}, S({"###", "#.#", "###"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanAssemble(c.pieces, c.target), c.assembles) << c.what;
}

const geometry::Catalogue& C() { return geometry::TheCatalogue(); }

// The heart of the test: each task's pieces, exactly as drawn in its picture, form the figure
// the answer key names and none of the other four.
TEST(Proof, EveryTaskFormsOnlyItsKeyedFigure) {
    for (int task = 1; task <= exam::TaskCount; ++task) {
        const std::vector<Shape> pieces = C().pictures[static_cast<std::size_t>(task)].Shapes();
        const geometry::FigureSet& set = C().SetOfTask(task);
        for (int answer = 1; answer <= exam::AnswerCount; ++answer) {
            const bool keyed = answer == exam::AnswerKey[static_cast<std::size_t>(task)];
            EXPECT_EQ(CanAssemble(pieces, set[static_cast<std::size_t>(answer - 1)]), keyed)
                << "task " << task << ", answer " << answer;
        }
    }
}

TEST(Proof, EveryExampleFormsTheFigureTheInstructionNames) {
    for (int i = 0; i < geometry::ExampleTaskCount; ++i) {
        const std::vector<Shape> pieces = C().exampleTasks[static_cast<std::size_t>(i)].Shapes();
        for (int answer = 1; answer <= geometry::ExampleAnswerCount; ++answer) {
            EXPECT_EQ(CanAssemble(pieces, C().exampleFigures[static_cast<std::size_t>(answer - 1)]),
                      answer == geometry::ExampleKey[static_cast<std::size_t>(i)])
                << "example " << i + 1 << ", answer " << answer;
        }
    }
    // The instruction text's worked examples.
    EXPECT_EQ(geometry::ExampleKey, (std::array<int, 4>{1, 5, 2, 4}));
}

TEST(Proof, AnswerPicturesShowTheFiguresOfTheirSets) {
    for (int k = 1; k <= 5; ++k) {
        const auto a = C().pictures[static_cast<std::size_t>(20 + k)].Shapes();
        const auto b = C().pictures[static_cast<std::size_t>(25 + k)].Shapes();
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(a[0], C().setA[static_cast<std::size_t>(k - 1)]) << k;
        EXPECT_EQ(b[0], C().setB[static_cast<std::size_t>(k - 1)]) << k;
        const auto e = C().exampleAnswers[static_cast<std::size_t>(k - 1)].Shapes();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0], C().exampleFigures[static_cast<std::size_t>(k - 1)]) << k;
    }
}

// Neither area nor outline size gives an answer away, and no two figures are the same figure
// turned or turned over.
TEST(Fairness, FiguresOfASetAreAlikeInAreaAndSize) {
    for (const geometry::FigureSet* set : {&C().setA, &C().setB, &C().exampleFigures}) {
        for (const Shape& f : *set) {
            EXPECT_TRUE(f.Connected());
            EXPECT_EQ(f.Quarters(), (*set)[0].Quarters());
            EXPECT_LE(std::abs(f.Width() - (*set)[0].Width()), 1);
            EXPECT_LE(std::abs(f.Height() - (*set)[0].Height()), 1);
        }
        for (std::size_t i = 0; i < set->size(); ++i) {
            for (std::size_t j = 0; j < set->size(); ++j) {
                if (i != j) {
                    EXPECT_NE((*set)[i].Canonical(), (*set)[j].Canonical()) << i << " turns into " << j;
                    EXPECT_NE((*set)[i].Canonical(), (*set)[j].Mirrored().Canonical()) << i << " mirrors " << j;
                }
            }
        }
    }
}

TEST(Fairness, PiecesAreWholeAndDrawnAtTheAnswersScale) {
    for (int task = 1; task <= exam::TaskCount; ++task) {
        const geometry::Layout& p = C().pictures[static_cast<std::size_t>(task)];
        EXPECT_EQ(p.scale, C().pictures[21].scale) << task;
        for (const Shape& piece : p.Shapes()) {
            EXPECT_TRUE(piece.Connected()) << "task " << task;
            EXPECT_GE(piece.Quarters(), 8) << "task " << task << ": a piece of at least two cells";
        }
    }
}

TEST(Fairness, DifficultyRisesWithTheTaskNumber) {
    auto pieces = [](int task) { return C().pictures[static_cast<std::size_t>(task)].items.size(); };
    auto halfCells = [](int task) {
        int halves = 0;
        for (const Shape& s : C().pictures[static_cast<std::size_t>(task)].Shapes()) {
            for (int y = 0; y < s.Height(); ++y) {
                for (int x = 0; x < s.Width(); ++x)
                    halves += s.CellMask(x, y) != 0 && s.CellMask(x, y) != 0xF;
            }
        }
        return halves;
    };
    EXPECT_EQ(pieces(1), 3u);
    EXPECT_EQ(pieces(20), 6u);
    for (int task = 2; task <= exam::TaskCount; ++task) {
        if (task != exam::LastTaskOfSetA + 1) {
            EXPECT_GE(pieces(task), pieces(task - 1)) << "task " << task;
        }
    }
    // Set A starts with whole cells only; its last tasks and set B cut cells along diagonals.
    for (int task = 1; task <= 8; ++task)
        EXPECT_EQ(halfCells(task), 0) << "task " << task;
    EXPECT_GT(halfCells(12), 0);
    EXPECT_GT(halfCells(20), halfCells(13));
}

TEST(Fairness, TasksWithOneKeyCutTheirFigureDifferently) {
    auto cut = [](int task) {
        std::multiset<Shape> pieces;
        for (const Shape& s : C().pictures[static_cast<std::size_t>(task)].Shapes())
            pieces.insert(s.Canonical());
        return pieces;
    };
    int pairs = 0;
    for (int a = 1; a <= exam::TaskCount; ++a) {
        for (int b = a + 1; b <= exam::TaskCount; ++b) {
            if (&C().SetOfTask(a) == &C().SetOfTask(b) &&
                exam::AnswerKey[static_cast<std::size_t>(a)] == exam::AnswerKey[static_cast<std::size_t>(b)]) {
                ++pairs;
                EXPECT_NE(cut(a), cut(b)) << "tasks " << a << " and " << b;
            }
        }
    }
    EXPECT_GE(pairs, 10);  // 3 and 4, 8 and 9, 1, 10 and 12, ... share their keys
}

// Pieces keep clear of each other and of the picture's edge: no drawn pixel touches a pixel of
// another piece, even diagonally, and the outermost rows and columns stay empty.
TEST(Layout, PiecesNeitherOverlapNorTouch) {
    auto check = [](const geometry::Layout& layout, const std::string& name) {
        const std::vector<int> ids = geometry::Rasterize(layout);
        const int w = layout.width, h = layout.height;
        std::vector<int> area(layout.items.size() + 1, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int id = ids[static_cast<std::size_t>(y * w + x)];
                if (id == 0)
                    continue;
                ++area[static_cast<std::size_t>(id)];
                ASSERT_TRUE(x > 1 && y > 1 && x < w - 2 && y < h - 2) << name << ": a piece at the edge";
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int other = ids[static_cast<std::size_t>((y + dy) * w + x + dx)];
                        ASSERT_TRUE(other == 0 || other == id) << name << ": pieces touch at " << x << "," << y;
                    }
                }
            }
        }
        // A piece covered by a later one would lose pixels: each shows its whole area.
        for (std::size_t i = 0; i < layout.items.size(); ++i) {
            const double cells = layout.items[i].shape.Quarters() / 4.0;
            const double expected = cells * layout.scale * layout.scale;
            EXPECT_NEAR(area[i + 1], expected, expected * 0.05 + layout.scale) << name << " piece " << i;
        }
    };
    for (int n = 1; n <= 30; ++n)
        check(C().pictures[static_cast<std::size_t>(n)], "picture " + std::to_string(n));
    for (int i = 0; i < geometry::ExampleTaskCount; ++i)
        check(C().exampleTasks[static_cast<std::size_t>(i)], "example task " + std::to_string(i + 1));
}

}  // namespace
