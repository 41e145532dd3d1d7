/*
 * Builds the whole catalogue of puzzle pictures: each task cuts a figure into pieces and scatters
 * them, and each answer shows a whole figure centred. MakeTask tries seeds in order, letting
 * CutFigure propose pieces, testing them, and asking Scatter for places, until one seed passes
 * everything. Randomness comes only from Rng with fixed seeds, so each run gives the same
 * pictures. Cuts already used for a figure are remembered, so the order of tasks affects the
 * result. TheCatalogue builds this once, and Rasterize turns a layout into item numbers per pixel.
 */
#include "catalogue.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "exam/constants.h"

namespace geometry {

namespace {

// Pixels along one side of a cell, so a 6 x 5 figure measures 132 x 110 in the test pictures.
constexpr int TestScale = 22;
constexpr int TestMargin = 5;  // free pixels between a piece and the picture's edge
constexpr int TestGap = 9;     // free pixels between two pieces
// A figure 4 cells wide and 3 high measures 384 x 288 at this scale.
constexpr int ExampleScale = 96;
constexpr int ExampleMargin = 24;
constexpr int ExampleGap = 36;

// Ten figures of one area each within a set (20 cells in set A, 18 in set B), all 6 x 5 cells,
// so that neither the area nor the outline's size tells them apart.
FigureSet SetAFigures() {
    return {
        Shape::Parse({"..##..", ".####.", "######", "##..##", "##..##"}),
        Shape::Parse({"####..", "####..", ".#####", "..####", "..###."}),
        Shape::Parse({".#.#..", "######", ".####.", "######", ".#..#."}),
        Shape::Parse({"####..", "#..##.", "######", ".#####", "..##.."}),
        Shape::Parse({"..###.", ".#####", "####..", ".#####", "..###."}),
    };
}

// The letters are half cells, cut along a diagonal, and count half: the first figure has 14 whole
// cells and 8 halves, which make 18.
FigureSet SetBFigures() {
    return {
        Shape::Parse({"..JL..", ".J##L.", "######", "######", ".#..#."}),
        Shape::Parse({"..J###", ".J###F", "J###F.", "###F..", "###..."}),
        Shape::Parse({"..##..", ".J##L.", "J####L", "7####F", ".7##F."}),
        Shape::Parse({"..#L..", "####L.", "######", "####F.", "..#F.."}),
        Shape::Parse({"...J##", "..J###", ".J####", "J####.", "###..."}),
    };
}

// The worked examples: 9 cells each, simple enough to follow the instruction.
FigureSet ExampleFigures() {
    return {
        Shape::Parse({"###.", "####", "..##"}),
        Shape::Parse({"####", "#..#", "###."}),
        Shape::Parse({".##.", "####", "###."}),
        Shape::Parse({"#..#", "####", "###."}),
        Shape::Parse({"#.#.", "####", "##.#"}),
    };
}

// How finely each task cuts: pieces and diagonal cuts rise with the task number.
struct Cut {
    int pieces;
    int diagonals;
};
// Indexed by task number, which starts at 1, so entry 0 is a filler and must stay.
constexpr std::array<Cut, 21> TaskCuts = {{
    {0, 0},
    {3, 0}, {3, 0}, {3, 0}, {4, 0}, {4, 0}, {4, 0},
    {4, 0}, {5, 0}, {5, 0}, {5, 1}, {5, 1}, {6, 1},
    {4, 0}, {4, 1}, {5, 1}, {5, 1}, {5, 2}, {6, 2}, {6, 2}, {6, 3},
}};
// Indexed from 0, unlike TaskCuts.
constexpr std::array<Cut, ExampleTaskCount> ExampleCuts = {{{2, 0}, {2, 0}, {2, 0}, {3, 1}}};

// A SplitMix64 generator. It uses nothing but unsigned 64-bit arithmetic, so a seed gives the same
// sequence on every platform; changing it, or the number of draws made, changes the pictures.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be positive. The modulo favours low results by an amount that is
    // negligible for the small ranges used here.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

struct Cell {
    int x;
    int y;
};

// Splits a figure into `count` connected pieces of similar size by growing them from random
// cells, the smallest piece first; then moves `diagonals` half cells across to a neighbouring
// piece, cutting those cells along a diagonal. Empty when the cut does not work out.
std::vector<Shape> CutFigure(const Shape& figure, int count, int diagonals, Rng& rng) {
    const int w = figure.Width(), h = figure.Height();
    std::vector<Cell> cells;
    // Maps a grid position to its index in cells, with -1 for empty positions. Cells are numbered
    // row by row, which fixes what a random index means.
    std::vector<int> cellIndex(static_cast<std::size_t>(w * h), -1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (figure.CellMask(x, y) != 0) {
                cellIndex[static_cast<std::size_t>(y * w + x)] = static_cast<int>(cells.size());
                cells.push_back({x, y});
            }
        }
    }
    // region of each quarter, -1 where the figure has none
    std::vector<std::array<int, 4>> owner(cells.size(), {-1, -1, -1, -1});
    // Positions outside the grid count as empty, so callers may step over the border freely.
    auto cellAt = [&](int x, int y) {
        return (x < 0 || y < 0 || x >= w || y >= h) ? -1 : cellIndex[static_cast<std::size_t>(y * w + x)];
    };
    // Quarters are numbered by the side they touch: 0 top, 1 right, 2 bottom, 3 left. The opposite
    // side is (q + 2) % 4.
    constexpr int dx[4] = {0, 1, 0, -1};
    constexpr int dy[4] = {-1, 0, 1, 0};
    // The neighbouring cell across side q, when both cells have the quarters that meet there.
    auto across = [&](int c, int q) {
        int n = cellAt(cells[static_cast<std::size_t>(c)].x + dx[q], cells[static_cast<std::size_t>(c)].y + dy[q]);
        if (n < 0)
            return -1;
        // Touching cells are not enough: going right needs quarter 1 here and quarter 3 there. A
        // half cell that lacks its quarter on that side does not join.
        bool here = (figure.CellMask(cells[static_cast<std::size_t>(c)].x, cells[static_cast<std::size_t>(c)].y) >> q) & 1;
        bool there = (figure.CellMask(cells[static_cast<std::size_t>(n)].x, cells[static_cast<std::size_t>(n)].y) >> ((q + 2) % 4)) & 1;
        return here && there ? n : -1;
    };
    auto assign = [&](int c, int region) {
        std::uint8_t mask = figure.CellMask(cells[static_cast<std::size_t>(c)].x, cells[static_cast<std::size_t>(c)].y);
        for (int q = 0; q < 4; ++q) {
            if ((mask >> q) & 1)
                owner[static_cast<std::size_t>(c)][static_cast<std::size_t>(q)] = region;
        }
    };
    // Returns the first owner found, which speaks for the whole cell only until the diagonal cuts
    // below give one cell two owners.
    auto cellOwner = [&](int c) {
        for (int o : owner[static_cast<std::size_t>(c)]) {
            if (o >= 0)
                return o;
        }
        return -1;
    };

    // Asking for two cells per piece also guarantees a free cell for every starting draw, so the
    // loop below can end. Six pieces need at least 12 cells.
    if (static_cast<int>(cells.size()) < count * 2)
        return {};
    std::vector<int> sizes(static_cast<std::size_t>(count), 0);
    for (int r = 0; r < count; ++r) {
        int c;
        do {
            c = rng.Below(static_cast<int>(cells.size()));
        } while (cellOwner(c) >= 0);
        assign(c, r);
        // Sizes are counted in quarters: a whole cell is 4 and a half cell 2.
        sizes[static_cast<std::size_t>(r)] = figure.CellMask(cells[static_cast<std::size_t>(c)].x, cells[static_cast<std::size_t>(c)].y) == 0xF ? 4 : 2;
    }
    // The starting cells are already placed, so each round adds exactly one more until none is
    // free.
    for (std::size_t placed = static_cast<std::size_t>(count); placed < cells.size(); ++placed) {
        // The smallest region that can still grow takes a random free neighbouring cell.
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r)
            order[static_cast<std::size_t>(r)] = r;
        // A stable sort gives ties to the lower region number, so equal sizes do not make the
        // outcome depend on the library.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return sizes[static_cast<std::size_t>(a)] < sizes[static_cast<std::size_t>(b)]; });
        bool grown = false;
        for (int r : order) {
            std::vector<int> frontier;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (cellOwner(static_cast<int>(c)) >= 0)
                    continue;
                for (int q = 0; q < 4; ++q) {
                    int n = across(static_cast<int>(c), q);
                    // Only cells that join the region through a shared side are candidates, which
                    // keeps every region connected.
                    if (n >= 0 && cellOwner(n) == r) {
                        frontier.push_back(static_cast<int>(c));
                        // One contact is enough; without the break a cell touching the region
                        // twice would be listed twice and drawn more often.
                        break;
                    }
                }
            }
            if (frontier.empty())
                continue;
            int c = frontier[static_cast<std::size_t>(rng.Below(static_cast<int>(frontier.size())))];
            assign(c, r);
            sizes[static_cast<std::size_t>(r)] += figure.CellMask(cells[static_cast<std::size_t>(c)].x, cells[static_cast<std::size_t>(c)].y) == 0xF ? 4 : 2;
            grown = true;
            break;
        }
        // No region can reach the remaining cells, as happens when parts of the figure do not join
        // across a side.
        if (!grown)
            return {};
    }

    auto regionShape = [&](int r) {
        std::vector<Unit> units;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            for (int q = 0; q < 4; ++q) {
                if (owner[c][static_cast<std::size_t>(q)] == r)
                    units.push_back({cells[c].y, cells[c].x, q});
            }
        }
        return Shape(std::move(units));
    };

    // Rejected draws count as tries too, since the increment is in the loop header. The limit ends
    // the search when no suitable cell exists.
    for (int done = 0, tries = 0; done < diagonals; ++tries) {
        if (tries > 200)
            return {};
        int c = rng.Below(static_cast<int>(cells.size()));
        int corner = rng.Below(4);  // the half of quarters corner and corner + 1 moves
        // Two neighbouring sides form the triangle at one corner: corner 0 takes top and right,
        // corner 3 wraps round to left and top.
        int q1 = corner, q2 = (corner + 1) % 4;
        auto& o = owner[static_cast<std::size_t>(c)];
        // The cell must be whole and belong to one region, so a cell that has been cut once is not
        // cut again.
        if (figure.CellMask(cells[static_cast<std::size_t>(c)].x, cells[static_cast<std::size_t>(c)].y) != 0xF ||
            o[0] != o[1] || o[1] != o[2] || o[2] != o[3])
            continue;
        int n1 = across(c, q1), n2 = across(c, q2);
        if (n1 < 0 || n2 < 0)
            continue;
        // The quarters facing both sides must belong to one and the same other region. The
        // triangle then joins it along two full sides, so the receiving piece stays connected.
        int to = owner[static_cast<std::size_t>(n1)][static_cast<std::size_t>((q1 + 2) % 4)];
        if (to == o[0] || owner[static_cast<std::size_t>(n2)][static_cast<std::size_t>((q2 + 2) % 4)] != to)
            continue;
        int from = o[0];
        // o refers into owner, so regionShape below already sees the move.
        o[static_cast<std::size_t>(q1)] = to;
        o[static_cast<std::size_t>(q2)] = to;
        Shape rest = regionShape(from);
        // Only the giving piece can fall apart, for instance when the triangle was its bridge to
        // another cell. The move is then undone and a new draw made.
        if (!rest.Connected()) {
            o[static_cast<std::size_t>(q1)] = from;
            o[static_cast<std::size_t>(q2)] = from;
            continue;
        }
        sizes[static_cast<std::size_t>(from)] -= 2;
        sizes[static_cast<std::size_t>(to)] += 2;
        ++done;
    }

    std::vector<Shape> pieces;
    for (int r = 0; r < count; ++r)
        pieces.push_back(regionShape(r));
    return pieces;
}

// Every pixel within `by` pixels (in rows and columns) of a set pixel: a row pass, then a column
// pass, each counting the set pixels in a sliding window.
std::vector<bool> Grown(const std::vector<bool>& set, int width, int height, int by) {
    std::vector<bool> rows(set.size(), false), grown(set.size(), false);
    auto at = [width](int x, int y) { return static_cast<std::size_t>(y * width + x); };
    for (int y = 0; y < height; ++y) {
        // The window starts with columns 0 to by - 1; each step then adds the column entering at x
        // + by and drops the one leaving at x - by - 1. With by = 9, column 0 sees 0 to 9 and
        // column 10 sees 1 to 19.
        int count = 0;
        for (int x = 0; x < by && x < width; ++x)
            count += set[at(x, y)];
        for (int x = 0; x < width; ++x) {
            if (x + by < width)
                count += set[at(x + by, y)];
            if (x - by - 1 >= 0)
                count -= set[at(x - by - 1, y)];
            rows[at(x, y)] = count > 0;
        }
    }
    for (int x = 0; x < width; ++x) {
        int count = 0;
        for (int y = 0; y < by && y < height; ++y)
            count += rows[at(x, y)];
        // Works on the row pass's result, so the two passes together cover a square, corners
        // included.
        for (int y = 0; y < height; ++y) {
            if (y + by < height)
                count += rows[at(x, y + by)];
            if (y - by - 1 >= 0)
                count -= rows[at(x, y - by - 1)];
            grown[at(x, y)] = count > 0;
        }
    }
    return grown;
}

// Draws the pieces, each turned at random, at random places where they keep `gap` pixels from
// each other and `margin` pixels from the edge. False when no such places were found.
bool Scatter(const std::vector<Shape>& pieces, Layout& layout, int margin, int gap, Rng& rng) {
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The largest pieces find their places first.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pieces[a].Quarters() > pieces[b].Quarters(); });
    const int s = layout.scale;
    std::vector<bool> occupied(static_cast<std::size_t>(layout.width * layout.height), false);
    // Occupied holds the pixels of placed pieces, and blocked the same pixels widened by the gap.
    // Both start empty, so the first piece that fits the picture is placed at once.
    std::vector<bool> blocked = occupied;
    std::vector<Placed> placed(pieces.size());
    for (std::size_t i : order) {
        Shape turned = pieces[i].Rotated(rng.Below(4));
        const int pw = turned.Width() * s, ph = turned.Height() * s;
        // The room left for moving the piece inside the margins. A left edge of margin + spanX
        // puts the right edge exactly margin pixels from the border; a negative span means that
        // the turned piece cannot fit.
        const int spanX = layout.width - 2 * margin - pw, spanY = layout.height - 2 * margin - ph;
        if (spanX < 0 || spanY < 0)
            return false;
        std::vector<std::pair<int, int>> inside;
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) {
                // Tests pixel centres as Rasterize does, so the pixels checked here are those
                // drawn later. Testing pixels instead of bounding boxes lets a piece sit in the
                // hollow of another.
                if (turned.Contains((x + 0.5) / s, (y + 0.5) / s))
                    inside.emplace_back(x, y);
            }
        }
        bool found = false;
        for (int attempt = 0; attempt < 400 && !found; ++attempt) {
            int left = margin + rng.Below(spanX + 1), top = margin + rng.Below(spanY + 1);
            found = std::none_of(inside.begin(), inside.end(), [&](const std::pair<int, int>& p) {
                return blocked[static_cast<std::size_t>((top + p.second) * layout.width + left + p.first)];
            });
            if (!found)
                continue;
            // Stored at the piece's own index, so the items keep the order of pieces although the
            // largest is placed first.
            placed[i] = {turned, left, top};
            for (const auto& [x, y] : inside)
                occupied[static_cast<std::size_t>((top + y) * layout.width + left + x)] = true;
            // A set pixel at column 100 with a gap of 9 blocks columns 91 to 109, so the next
            // piece starts at 110 at the earliest, with 9 free pixels between.
            blocked = Grown(occupied, layout.width, layout.height, gap);
        }
        if (!found)
            return false;
    }
    // The layout is changed only on success; a failed attempt leaves its items as they were.
    layout.items = std::move(placed);
    return true;
}

// Puts one unturned figure in the middle; when the free space is odd, the extra pixel goes to the
// right or the bottom.
Layout Centred(const Shape& figure, int width, int height, int scale) {
    Layout layout{width, height, scale, {}};
    layout.items.push_back({figure, (width - figure.Width() * scale) / 2, (height - figure.Height() * scale) / 2});
    return layout;
}

using Cuts = std::vector<std::vector<Shape>>;

// Sorts the canonical forms of both sides before comparing, so the same pieces listed in another
// order still count as one cut.
bool SameCut(const std::vector<Shape>& a, const std::vector<Shape>& b) {
    auto canonical = [](const std::vector<Shape>& pieces) {
        std::vector<Shape> c;
        for (const Shape& p : pieces)
            c.push_back(p.Canonical());
        std::sort(c.begin(), c.end());
        return c;
    };
    return canonical(a) == canonical(b);
}

// Cuts figure `key` (1..5) of `set` and scatters the pieces. Seeds are tried in a fixed order
// until the pieces are connected and of fair size, form no other figure of the set, differ from
// every earlier cut of the same figure, and find places in the picture.
Layout MakeTask(const FigureSet& set, int key, Cut cut, std::uint64_t seedBase, Layout layout, int margin,
                int gap, Cuts& earlierCuts) {
    const Shape& figure = set[static_cast<std::size_t>(key - 1)];
    // Sizes are in quarters, so a piece has at least the area of two whole cells and at most twice
    // the average. A figure of 20 cells has 80 quarters; in 4 pieces each may have up to 40.
    const int fairMin = 8;
    const int fairMax = figure.Quarters() * 2 / cut.pieces;
    for (std::uint64_t attempt = 0; attempt < 100000; ++attempt) {
        // There are fewer attempts than the factor, so the seed ranges of different tasks do not
        // overlap: task 2 uses 2000006 to 2100005. The same generator goes on into Scatter, so one
        // seed fixes both cut and places.
        Rng rng(seedBase * 1000003ull + attempt);
        std::vector<Shape> pieces = CutFigure(figure, cut.pieces, cut.diagonals, rng);
        if (pieces.empty())
            continue;
        // Connection is checked for all pieces here, after the diagonal cuts have changed them.
        bool fair = std::all_of(pieces.begin(), pieces.end(), [&](const Shape& p) {
            return p.Connected() && p.Quarters() >= fairMin && p.Quarters() <= fairMax;
        });
        if (!fair)
            continue;
        if (std::any_of(earlierCuts.begin(), earlierCuts.end(),
                        [&](const std::vector<Shape>& earlier) { return SameCut(earlier, pieces); }))
            continue;
        bool unique = true;
        for (int other = 1; other <= 5 && unique; ++other) {
            // If the pieces could also form another figure of the set, the task would have two
            // right answers.
            if (other != key && CanAssemble(pieces, set[static_cast<std::size_t>(other - 1)]))
                unique = false;
        }
        if (!unique)
            continue;
        // Scatter works on a copy, so the empty layout is ready for the next attempt.
        Layout candidate = layout;
        if (!Scatter(pieces, candidate, margin, gap, rng))
            continue;
        // Recorded only once the task is complete; a cut that found no places remains available to
        // later seeds.
        earlierCuts.push_back(pieces);
        return candidate;
    }
    throw std::runtime_error("no fair cut found for seed " + std::to_string(seedBase));
}

Catalogue Build() {
    Catalogue c;
    c.setA = SetAFigures();
    c.setB = SetBFigures();
    c.exampleFigures = ExampleFigures();

    // One list of used cuts per figure: five for set A, then five for set B. Key 3 of set B is at
    // 1 * 5 + 3 - 1 = 7.
    std::array<Cuts, 10> cutsOfFigure;
    // Tasks must run in ascending order: each adds to the cuts that later tasks on the same figure
    // have to avoid, so another order could change the pictures.
    for (int task = 1; task <= exam::TaskCount; ++task) {
        const int key = exam::AnswerKey[static_cast<std::size_t>(task)];
        const int setIndex = task > exam::LastTaskOfSetA ? 1 : 0;
        c.pictures[static_cast<std::size_t>(task)] =
            MakeTask(c.SetOfTask(task), key, TaskCuts[static_cast<std::size_t>(task)], static_cast<std::uint64_t>(task),
                     Layout{TaskPictureWidth, TaskPictureHeight, TestScale, {}}, TestMargin, TestGap,
                     cutsOfFigure[static_cast<std::size_t>(setIndex * 5 + key - 1)]);
    }
    // Pictures 21 to 25 show the figures of set A and 26 to 30 those of set B, in the order of the
    // answer keys.
    for (int k = 1; k <= 5; ++k) {
        c.pictures[static_cast<std::size_t>(20 + k)] =
            Centred(c.setA[static_cast<std::size_t>(k - 1)], AnswerPictureWidth, AnswerPictureHeight, TestScale);
        c.pictures[static_cast<std::size_t>(25 + k)] =
            Centred(c.setB[static_cast<std::size_t>(k - 1)], AnswerPictureWidth, AnswerPictureHeight, TestScale);
    }
    std::array<Cuts, 5> exampleCuts;
    for (int i = 0; i < ExampleTaskCount; ++i) {
        const int key = ExampleKey[static_cast<std::size_t>(i)];
        // Example seeds start at 100, clear of the task numbers used as seeds above. The examples
        // keep their own lists of cuts, since their figures are not in either set.
        c.exampleTasks[static_cast<std::size_t>(i)] =
            MakeTask(c.exampleFigures, key, ExampleCuts[static_cast<std::size_t>(i)], static_cast<std::uint64_t>(100 + i),
                     Layout{ExamplePictureWidth, ExamplePictureHeight, ExampleScale, {}}, ExampleMargin, ExampleGap,
                     exampleCuts[static_cast<std::size_t>(key - 1)]);
    }
    for (int k = 0; k < ExampleAnswerCount; ++k) {
        c.exampleAnswers[static_cast<std::size_t>(k)] =
            Centred(c.exampleFigures[static_cast<std::size_t>(k)], ExamplePictureWidth, ExamplePictureHeight, ExampleScale);
    }
    return c;
}

}  // namespace

// Copies the shapes as they lie in the picture, including the turn Scatter gave them, in item
// order.
std::vector<Shape> Layout::Shapes() const {
    std::vector<Shape> shapes;
    for (const Placed& p : items)
        shapes.push_back(p.shape);
    return shapes;
}

// Built on the first call and shared afterwards; the language makes this initialisation happen
// once even when threads race. If Build throws, the next call tries again.
const Catalogue& TheCatalogue() {
    static const Catalogue catalogue = Build();
    return catalogue;
}

// Gives each pixel the number of its item plus one, row by row, leaving 0 for the ground. Where
// items overlap, the later one wins.
std::vector<int> Rasterize(const Layout& layout) {
    std::vector<int> ids(static_cast<std::size_t>(layout.width * layout.height), 0);
    const double s = layout.scale;
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const Placed& p = layout.items[i];
        // The bounds are cut to the picture, so an item reaching past the edge loses those pixels
        // instead of writing outside the array.
        const int right = std::min(layout.width, p.left + p.shape.Width() * layout.scale);
        const int bottom = std::min(layout.height, p.top + p.shape.Height() * layout.scale);
        for (int y = std::max(0, p.top); y < bottom; ++y) {
            for (int x = std::max(0, p.left); x < right; ++x) {
                // The pixel's centre is converted to cell units, which keeps it off the cell
                // borders. With scale 22 and left 5, pixel 26 gives 21.5 / 22 = 0.98, still in the
                // first cell, and pixel 27 gives 1.02, in the second.
                if (p.shape.Contains((x + 0.5 - p.left) / s, (y + 0.5 - p.top) / s))
                    ids[static_cast<std::size_t>(y * layout.width + x)] = static_cast<int>(i) + 1;
            }
        }
    }
    return ids;
}

}  // namespace geometry
