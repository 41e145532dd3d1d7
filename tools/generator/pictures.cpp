#include <algorithm>
#include <cstdio>

#include "generator.h"
#include "tools/geometry/catalogue.h"

namespace generator {

namespace {

using geometry::Layout;

// Pixels of an item that lie within `thickness` - 1 pixels (in rows and columns) of a pixel
// that is not of the same item: the item's outline, drawn inside its own area.
std::vector<bool> OutlineOf(const std::vector<int>& ids, int width, int height, int thickness) {
    const int r = thickness - 1;
    auto at = [&](int x, int y) { return ids[static_cast<std::size_t>(y * width + x)]; };
    auto same = [&](int x, int y, int id) { return x >= 0 && y >= 0 && x < width && y < height && at(x, y) == id; };
    // A square neighbourhood splits into a row pass and a column pass.
    std::vector<bool> rowInside(ids.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int id = at(x, y);
            bool inside = id != 0;
            for (int d = -r; d <= r && inside; ++d)
                inside = same(x + d, y, id);
            rowInside[static_cast<std::size_t>(y * width + x)] = inside;
        }
    }
    std::vector<bool> outline(ids.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int id = at(x, y);
            if (id == 0)
                continue;
            bool inside = true;
            for (int d = -r; d <= r && inside; ++d)
                inside = same(x, y + d, id) && rowInside[static_cast<std::size_t>((y + d) * width + x)];
            outline[static_cast<std::size_t>(y * width + x)] = !inside;
        }
    }
    return outline;
}

// Test pictures: white ground, filled pieces with a dark outline. The table has 256 entries;
// those after the first three are a grey ramp that the pictures do not use.
std::vector<Rgb> TestPalette() {
    std::vector<Rgb> palette(256);
    palette[0] = {255, 255, 255};
    palette[1] = {32, 40, 72};
    palette[2] = {138, 160, 206};
    for (int i = 3; i < 256; ++i) {
        auto v = static_cast<std::uint8_t>(i);
        palette[static_cast<std::size_t>(i)] = {v, v, v};
    }
    return palette;
}

Bytes TestPicture(const Layout& layout) {
    std::vector<int> ids = geometry::Rasterize(layout);
    std::vector<bool> outline = OutlineOf(ids, layout.width, layout.height, 2);
    std::vector<std::uint8_t> indices(ids.size(), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != 0)
            indices[i] = outline[i] ? 1 : 2;
    }
    return EncodeGif(layout.width, layout.height, TestPalette(), indices);
}

// Worked examples: black lines on white, thick enough to stay clear at a quarter of the size.
Bytes ExamplePicture(const Layout& layout) {
    std::vector<int> ids = geometry::Rasterize(layout);
    std::vector<bool> outline = OutlineOf(ids, layout.width, layout.height, 14);
    std::vector<std::uint8_t> indices(ids.size(), 0);
    for (std::size_t i = 0; i < ids.size(); ++i)
        indices[i] = outline[i] ? 1 : 0;
    return EncodeGif(layout.width, layout.height, {{255, 255, 255}, {0, 0, 0}}, indices);
}

}  // namespace

void AddPictures(Files& files) {
    const geometry::Catalogue& c = geometry::TheCatalogue();
    for (int n = 1; n <= 30; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pictures/%02d.gif", n);
        files.emplace_back(name, TestPicture(c.pictures[static_cast<std::size_t>(n)]));
    }
    for (int i = 0; i < geometry::ExampleTaskCount; ++i)
        files.emplace_back("examples/task" + std::to_string(i + 1) + ".gif",
                           ExamplePicture(c.exampleTasks[static_cast<std::size_t>(i)]));
    for (int i = 0; i < geometry::ExampleAnswerCount; ++i)
        files.emplace_back("examples/answer" + std::to_string(i + 1) + ".gif",
                           ExamplePicture(c.exampleAnswers[static_cast<std::size_t>(i)]));
}

}  // namespace generator
