/*
 * Draws the small interface pictures in memory and encodes them as Windows bitmap and icon files,
 * appending each path with its bytes to the caller's list. Glyphs and arrow keys are painted as
 * palette indices on a Canvas4 and encoded by Bmp4. The emblem is an array of Rgb values that goes
 * through Bmp24 or Ico24, which share Pixels24. Headers are written front to back, so a size or
 * offset has to be known before its field is appended.
 */
#include <algorithm>
#include <cmath>

#include "generator.h"

namespace generator {

namespace {

// Little-endian writers of the Windows bitmap headers.
void Put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(Bytes& b, std::int64_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// BITMAPINFOHEADER; `heightField` is twice the height inside an icon.
void PutInfoHeader(Bytes& b, int width, int heightField, int bits, int imageSize, int colours) {
    Put32(b, 40);
    Put32(b, width);
    // A positive height tells readers that the bottom row comes first, which is the order Bmp4 and
    // Pixels24 produce.
    Put32(b, heightField);
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, 0);  // no compression
    Put32(b, imageSize);
    Put32(b, 3780);  // 96 pixels per inch
    Put32(b, 3780);
    Put32(b, colours);
    Put32(b, 0);
}

// Rounds a row up to whole 32-bit units, as the format demands. For 36 pixels of 4 bits, (144 +
// 31) / 32 gives 5 units, so 20 bytes, two more than the pixels fill.
int RowBytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// The sixteen colours of the 4-bit pictures.
const Rgb Sixteen[16] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},  {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
// Indices into Sixteen, so the order of that table and these values must change together.
enum : std::uint8_t { Black = 0, Green = 2, Olive = 3, Grey = 7, Silver = 8, Red = 9, Lime = 10, White = 15, Maroon = 1 };

// One palette index per pixel, top row first. Values must stay below 16, because Bmp4 packs two of
// them into a byte.
struct Canvas4 {
    int width, height;
    std::vector<std::uint8_t> px;
    Canvas4(int w, int h, std::uint8_t fill) : width(w), height(h), px(static_cast<std::size_t>(w * h), fill) {}
    void Set(int x, int y, std::uint8_t c) {
        // Points outside the canvas are dropped; without the test a large x would land in the next
        // row.
        if (x >= 0 && y >= 0 && x < width && y < height)
            px[static_cast<std::size_t>(y * width + x)] = c;
    }
};

Bytes Bmp4(const Canvas4& c) {
    const int row = RowBytes(c.width, 4);
    const int image = row * c.height;
    // File header, info header and sixteen palette entries of four bytes: 118 bytes before the
    // first pixel.
    const int offset = 14 + 40 + 16 * 4;
    Bytes b{'B', 'M'};
    Put32(b, offset + image);
    Put32(b, 0);
    Put32(b, offset);
    PutInfoHeader(b, c.width, c.height, 4, image, 16);
    for (const Rgb& rgb : Sixteen) {
        b.push_back(rgb.b);
        b.push_back(rgb.g);
        b.push_back(rgb.r);
        b.push_back(0);
    }
    for (int y = c.height - 1; y >= 0; --y) {
        Bytes line(static_cast<std::size_t>(row), 0);
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t v = c.px[static_cast<std::size_t>(y * c.width + x)];
            // The left pixel of a pair takes the high half: x = 4 and x = 5 both land in byte 2.
            // The line starts as zeros, so OR can merge the halves and the padding stays zero.
            line[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? v << 4 : v);
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// Rows of 24-bit pixels, bottom row first, as a bitmap and an icon store them.
Bytes Pixels24(const std::vector<Rgb>& px, int width, int height) {
    Bytes b;
    const int row = RowBytes(width, 24);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& p = px[static_cast<std::size_t>(y * width + x)];
            b.push_back(p.b);
            b.push_back(p.g);
            b.push_back(p.r);
        }
        // A width of 33 gives 99 bytes of pixels and one of padding; at 32 the 96 bytes already
        // fit.
        for (int pad = width * 3; pad < row; ++pad)
            b.push_back(0);
    }
    return b;
}

Bytes Bmp24(const std::vector<Rgb>& px, int width, int height) {
    Bytes pixels = Pixels24(px, width, height);
    const int offset = 14 + 40;
    Bytes b{'B', 'M'};
    Put32(b, offset + static_cast<std::int64_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    PutInfoHeader(b, width, height, 24, static_cast<int>(pixels.size()), 0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// An icon file with one 24-bit image and an all-opaque mask.
Bytes Ico24(const std::vector<Rgb>& px, int width, int height) {
    Bytes pixels = Pixels24(px, width, height);
    // The mask has one bit per pixel and its own row padding; 32 pixels take 4 bytes.
    const int maskRow = RowBytes(width, 1);
    const int imageBytes = 40 + static_cast<int>(pixels.size()) + maskRow * height;
    Bytes b;
    Put16(b, 0);
    Put16(b, 1);  // icon
    Put16(b, 1);  // one image
    // The directory has one byte per dimension; 256 wraps to 0, which the icon format reads as
    // 256.
    b.push_back(static_cast<std::uint8_t>(width));
    b.push_back(static_cast<std::uint8_t>(height));
    b.push_back(0);  // no palette
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, imageBytes);
    Put32(b, 6 + 16);
    // The height counts the colour rows and the mask rows together, so a 32-pixel icon states 64.
    PutInfoHeader(b, width, height * 2, 24, static_cast<int>(pixels.size()) + maskRow * height, 0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    b.insert(b.end(), static_cast<std::size_t>(maskRow * height), 0);
    return b;
}

// Projects the point onto the line through a and b and clamps the result to the segment, so past
// an end the distance is to that end. The two ends must differ, or the division is by zero.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    double t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// A tick from (3, 9) down to (7, 13) and up to (14, 4), about three pixels thick.
void DrawTick(Canvas4& c, int ox, int oy, std::uint8_t colour) {
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            double d = std::min(SegmentDistance(x, y, 3, 9, 7, 13), SegmentDistance(x, y, 7, 13, 14, 4));
            // In column 5, rows 10 to 12 lie within 0.71 of the stroke's centre and are painted;
            // rows 9 and 13 are 1.41 away and are not.
            if (d <= 1.3)
                c.Set(ox + x, oy + y, colour);
        }
    }
}

// Two 18 x 18 images side by side: the tick in its colour, then the disabled look (grey with a
// white shadow). Olive, the colour of the lower-left pixel, stands for transparent.
Bytes Glyph(std::uint8_t colour) {
    Canvas4 c(36, 18, Olive);
    DrawTick(c, 0, 0, colour);
    // White goes first so that the grey tick, one pixel up and left, covers all but the shadow's
    // rim.
    DrawTick(c, 19, 1, White);
    DrawTick(c, 18, 0, Grey);
    return Bmp4(c);
}

// The left and right arrow keys as two key caps.
Bytes ArrowKeys() {
    Canvas4 c(48, 22, Silver);
    for (int key = 0; key < 2; ++key) {
        // Each cap is 22 wide with a gap of 4, so the second fills columns 26 to 47.
        const int x0 = key * 26;
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < 22; ++x) {
                std::uint8_t v = White;
                // The first match wins, from the outside in: black border, grey shade at the right
                // and bottom, white light at the left and top. Pixel (19, 1) is therefore grey.
                if (x == 0 || y == 0 || x == 21 || y == 21)
                    v = Black;
                else if (x >= 19 || y >= 19)
                    v = Grey;
                else if (x == 1 || y == 1)
                    v = White;
                else
                    v = Silver;
                c.Set(x0 + x, y, v);
            }
        }
        // Shaft, then a head of five columns at the pointing end.
        for (int x = 6; x <= 15; ++x) {
            c.Set(x0 + x, 10, Black);
            c.Set(x0 + x, 11, Black);
        }
        for (int k = 0; k < 5; ++k) {
            // The head widens away from its tip: on the left key, column 5 has rows 10 and 11 and
            // column 9 has rows 6 to 15. The right key mirrors this from column 16.
            const int x = key == 0 ? 5 + k : 16 - k;
            for (int y = 10 - k; y <= 11 + k; ++y)
                c.Set(x0 + x, y, Black);
        }
    }
    return Bmp4(c);
}

// The station's emblem: three pieces about to join, on a dark ground.
std::vector<Rgb> Emblem(Rgb ground) {
    std::vector<Rgb> px(32 * 32, ground);
    struct Piece {
        int cells[4][2];
        int count;
        Rgb colour;
    };
    const Piece pieces[] = {
        {{{0, 0}, {1, 0}, {0, 1}, {0, 2}}, 4, {236, 178, 64}},
        {{{2, 0}, {2, 1}, {1, 1}, {1, 2}}, 4, {104, 196, 120}},
        {{{2, 2}, {3, 2}, {3, 1}, {3, 0}}, 4, {138, 160, 206}},
    };
    // The pieces fill a grid of 4 x 3 cells, 24 x 18 pixels, which these offsets centre in the 32
    // x 32 picture.
    const int cell = 6, left = 4, top = 7;
    for (const Piece& p : pieces) {
        for (int i = 0; i < p.count; ++i) {
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    // The border is drawn around each cell, not each piece, so the seams inside a
                    // piece show too.
                    bool edge = x == 0 || y == 0 || x == cell - 1 || y == cell - 1;
                    Rgb c = edge ? Rgb{static_cast<std::uint8_t>(p.colour.r / 2), static_cast<std::uint8_t>(p.colour.g / 2),
                                       static_cast<std::uint8_t>(p.colour.b / 2)}
                                 : p.colour;
                    px[static_cast<std::size_t>((top + p.cells[i][1] * cell + y) * 32 + left + p.cells[i][0] * cell + x)] = c;
                }
            }
        }
    }
    return px;
}

}  // namespace

void AddBitmaps(Files& files) {
    files.emplace_back("bitmaps/arrows.bmp", ArrowKeys());
    files.emplace_back("bitmaps/enter.bmp", Glyph(Green));
    files.emplace_back("bitmaps/exit.bmp", Glyph(Red));
    files.emplace_back("bitmaps/about.bmp", Bmp24(Emblem({24, 36, 84}), 32, 32));
    files.emplace_back("mainicon.ico", Ico24(Emblem({32, 40, 72}), 32, 32));
}

}  // namespace generator
