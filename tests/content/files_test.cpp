// The embedded files, byte for byte against the shapes the station's content must have, and the
// decoded pictures against the figure description that the proof works on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "content/content.h"
#include "tools/geometry/catalogue.h"

namespace {

QByteArray Resource(const std::string& path) {
    QFile file(QString::fromStdString(":/content/" + path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int U8(const QByteArray& b, qsizetype at) { return static_cast<unsigned char>(b.at(at)); }
int U16(const QByteArray& b, qsizetype at) { return U8(b, at) | U8(b, at + 1) << 8; }
std::int64_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | static_cast<std::int64_t>(U16(b, at + 2)) << 16; }
int S16(const QByteArray& b, qsizetype at) { return static_cast<std::int16_t>(U16(b, at)); }

struct GifShape {
    std::string version;
    int width = 0, height = 0;
    int flags = 0, background = -1, aspect = -1;
    int images = 0, extensions = 0;
    int imageLeft = -1, imageTop = -1, imageWidth = 0, imageHeight = 0, imageFlags = -1, codeSize = 0;
    bool endsWithTrailer = false;
};

// Reads the block structure of a GIF file; every field the station relies on.
GifShape ReadGif(const QByteArray& b) {
    GifShape g;
    g.version = b.left(6).toStdString();
    g.width = U16(b, 6);
    g.height = U16(b, 8);
    g.flags = U8(b, 10);
    g.background = U8(b, 11);
    g.aspect = U8(b, 12);
    qsizetype at = 13 + ((g.flags & 0x80) ? 3 * (1 << ((g.flags & 7) + 1)) : 0);
    auto skipSubBlocks = [&] {
        while (at < b.size() && U8(b, at) != 0)
            at += 1 + U8(b, at);
        ++at;
    };
    while (at < b.size()) {
        const int kind = U8(b, at++);
        if (kind == 0x3B) {
            g.endsWithTrailer = at == b.size();
            break;
        }
        if (kind == 0x21) {
            ++g.extensions;
            ++at;
            skipSubBlocks();
        } else if (kind == 0x2C) {
            ++g.images;
            g.imageLeft = U16(b, at);
            g.imageTop = U16(b, at + 2);
            g.imageWidth = U16(b, at + 4);
            g.imageHeight = U16(b, at + 6);
            g.imageFlags = U8(b, at + 8);
            at += 9;
            if (g.imageFlags & 0x80)
                at += 3 * (1 << ((g.imageFlags & 7) + 1));
            g.codeSize = U8(b, at++);
            skipSubBlocks();
        } else {
            break;
        }
    }
    return g;
}

std::string PictureName(int n) {
    return "pictures/" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".gif";
}

TEST(Files, TestPicturesHaveTheOneGifShape) {
    for (int n = 1; n <= 30; ++n) {
        const QByteArray bytes = Resource(PictureName(n));
        ASSERT_FALSE(bytes.isEmpty()) << n;
        const GifShape g = ReadGif(bytes);
        const int w = n <= 20 ? 253 : 189, h = n <= 20 ? 213 : 159;
        SCOPED_TRACE("picture " + std::to_string(n));
        EXPECT_EQ(g.version, "GIF89a");
        EXPECT_EQ(g.width, w);
        EXPECT_EQ(g.height, h);
        EXPECT_EQ(g.flags, 0xF7);  // a 256-entry table, 8-bit colour resolution, unsorted
        EXPECT_EQ(g.background, 0);
        EXPECT_EQ(g.aspect, 0);
        EXPECT_EQ(g.images, 1);
        EXPECT_EQ(g.extensions, 0);
        EXPECT_EQ(g.imageLeft, 0);
        EXPECT_EQ(g.imageTop, 0);
        EXPECT_EQ(g.imageWidth, w);
        EXPECT_EQ(g.imageHeight, h);
        EXPECT_EQ(g.imageFlags, 0);  // no local table, not interlaced
        EXPECT_EQ(g.codeSize, 8);
        EXPECT_TRUE(g.endsWithTrailer);
    }
}

TEST(Files, ExamplePicturesAreTwoColourGifs) {
    std::vector<std::string> names;
    for (int i = 1; i <= 4; ++i)
        names.push_back("examples/task" + std::to_string(i) + ".gif");
    for (int i = 1; i <= 5; ++i)
        names.push_back("examples/answer" + std::to_string(i) + ".gif");
    for (const std::string& name : names) {
        const QByteArray bytes = Resource(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        const GifShape g = ReadGif(bytes);
        SCOPED_TRACE(name);
        EXPECT_EQ(g.version, "GIF89a");
        EXPECT_EQ(g.width, 562);
        EXPECT_EQ(g.height, 539);
        EXPECT_EQ(g.flags & 0x80, 0x80);
        EXPECT_EQ(g.flags & 7, 0);  // 2 entries
        EXPECT_EQ(g.images, 1);
        EXPECT_TRUE(g.endsWithTrailer);
    }
}

TEST(Files, BitmapsAndIconHaveTheirFormats) {
    const struct {
        const char* name;
        int width, height, bits, colours;
    } bitmaps[] = {
        {"bitmaps/arrows.bmp", 48, 22, 4, 16},
        {"bitmaps/enter.bmp", 36, 18, 4, 16},
        {"bitmaps/exit.bmp", 36, 18, 4, 16},
        {"bitmaps/about.bmp", 32, 32, 24, 0},
    };
    for (const auto& b : bitmaps) {
        const QByteArray bytes = Resource(b.name);
        ASSERT_GE(bytes.size(), 54) << b.name;
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(bytes.startsWith("BM"));
        EXPECT_EQ(U32(bytes, 2), bytes.size());
        EXPECT_EQ(U32(bytes, 14), 40);
        EXPECT_EQ(U32(bytes, 18), b.width);
        EXPECT_EQ(U32(bytes, 22), b.height);
        EXPECT_EQ(U16(bytes, 28), b.bits);
        EXPECT_EQ(U32(bytes, 30), 0);  // uncompressed
        EXPECT_EQ(U32(bytes, 46), b.colours);
        const std::int64_t row = (b.width * b.bits + 31) / 32 * 4;
        EXPECT_EQ(U32(bytes, 10) + row * b.height, bytes.size());
    }
    const QByteArray icon = Resource("mainicon.ico");
    ASSERT_GE(icon.size(), 62);
    EXPECT_EQ(U16(icon, 0), 0);
    EXPECT_EQ(U16(icon, 2), 1);  // an icon
    EXPECT_EQ(U16(icon, 4), 1);  // with one image
    EXPECT_EQ(U8(icon, 6), 32);
    EXPECT_EQ(U8(icon, 7), 32);
    EXPECT_EQ(U16(icon, 12), 24);
    const std::int64_t offset = U32(icon, 18);
    EXPECT_EQ(offset + U32(icon, 14), icon.size());
    EXPECT_EQ(U32(icon, offset + 4), 32);
    EXPECT_EQ(U32(icon, offset + 8), 64);  // colour and mask
    EXPECT_EQ(U16(icon, offset + 14), 24);
}

struct Wav {
    int format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::int64_t rate = 0, bytesPerSecond = 0;
    QByteArray fmt, data;
    std::int64_t factSamples = -1;
    bool riffSizeRight = false;
};

Wav ReadWav(const QByteArray& b) {
    Wav w;
    if (!b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return w;
    w.riffSizeRight = U32(b, 4) == b.size() - 8;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const std::int64_t size = U32(b, at + 4);
        const QByteArray body = b.mid(at + 8, static_cast<qsizetype>(size));
        if (id == "fmt ") {
            w.fmt = body;
            w.format = U16(body, 0);
            w.channels = U16(body, 2);
            w.rate = U32(body, 4);
            w.bytesPerSecond = U32(body, 8);
            w.blockAlign = U16(body, 12);
            w.bits = U16(body, 14);
        } else if (id == "fact") {
            w.factSamples = U32(body, 0);
        } else if (id == "data") {
            w.data = body;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

// Microsoft ADPCM, mono: each block starts with a predictor number, a step and two samples,
// followed by 4-bit codes, high nibble first. The last block may be short.
std::vector<int> DecodeMsAdpcm(const QByteArray& data, int blockAlign, const std::vector<std::pair<int, int>>& coefficients) {
    static const int adapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    std::vector<int> out;
    for (qsizetype block = 0; block < data.size(); block += blockAlign) {
        const QByteArray b = data.mid(block, blockAlign);
        if (b.size() < 7)
            break;
        const auto [c1, c2] = coefficients.at(static_cast<std::size_t>(U8(b, 0)));
        int delta = S16(b, 1), s1 = S16(b, 3), s2 = S16(b, 5);
        out.push_back(s2);
        out.push_back(s1);
        for (qsizetype i = 7; i < b.size(); ++i) {
            for (int nibble : {U8(b, i) >> 4, U8(b, i) & 15}) {
                const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
                int s = (s1 * c1 + s2 * c2) / 256 + signedNibble * delta;
                s = std::clamp(s, -32768, 32767);
                out.push_back(s);
                s2 = s1;
                s1 = s;
                delta = std::max(16, adapt[nibble] * delta / 256);
            }
        }
    }
    return out;
}

// Strength of one frequency in a stretch of samples (Goertzel).
double Strength(const std::vector<int>& samples, std::size_t from, std::size_t count, double frequency) {
    const double k = 2 * std::cos(2 * 3.14159265358979 * frequency / 22050);
    double a = 0, b = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const double c = samples[i] + k * a - b;
        b = a;
        a = c;
    }
    return std::sqrt(a * a + b * b - k * a * b);
}

// Soft at both ends, no clipping, and the tones go the named way: C6 first and G6 last when
// rising, the other way round when falling.
void ExpectGentleChime(const std::vector<int>& s, int fullScale, bool rising, const char* name) {
    SCOPED_TRACE(name);
    int peak = 0;
    for (int v : s)
        peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, fullScale * 7 / 10) << "stays well below full scale";
    EXPECT_GT(peak, fullScale / 5) << "is audible";
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_LE(std::abs(s[i]), fullScale / 100) << "starts from silence";
        EXPECT_LE(std::abs(s[s.size() - 1 - i]), fullScale / 100) << "ends in silence";
    }
    const std::size_t window = 2205;  // 0.1 s
    const double earlyLow = Strength(s, 1000, window, 1046.5), earlyHigh = Strength(s, 1000, window, 1568.0);
    const std::size_t late = s.size() * 6 / 10;
    const double lateLow = Strength(s, late, window, 1046.5), lateHigh = Strength(s, late, window, 1568.0);
    if (rising) {
        EXPECT_GT(earlyLow, earlyHigh);
        EXPECT_GT(lateHigh, lateLow);
    } else {
        EXPECT_GT(earlyHigh, earlyLow);
        EXPECT_GT(lateLow, lateHigh);
    }
}

TEST(Files, StartSoundIsMsAdpcmOfExactLength) {
    const Wav w = ReadWav(content::SoundData("ID_START"));
    EXPECT_TRUE(w.riffSizeRight);
    EXPECT_EQ(w.format, 2);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.bits, 4);
    EXPECT_EQ(w.blockAlign, 512);
    EXPECT_EQ(w.bytesPerSecond, 11155);
    ASSERT_EQ(w.fmt.size(), 16 + 2 + 32);
    EXPECT_EQ(U16(w.fmt, 16), 32);    // extra bytes
    EXPECT_EQ(U16(w.fmt, 18), 1012);  // samples per block
    EXPECT_EQ(U16(w.fmt, 20), 7);     // coefficient pairs
    const std::vector<std::pair<int, int>> standard = {{256, 0},   {512, -256}, {0, 0},   {192, 64},
                                                       {240, 0}, {460, -208}, {392, -232}};
    std::vector<std::pair<int, int>> coefficients;
    for (int i = 0; i < 7; ++i)
        coefficients.emplace_back(S16(w.fmt, 22 + 4 * i), S16(w.fmt, 24 + 4 * i));
    EXPECT_EQ(coefficients, standard);
    EXPECT_EQ(w.factSamples, 46806);
    EXPECT_EQ(w.data.size(), 23685);
    // The 46 whole blocks and the short last one hold exactly the counted samples.
    const std::vector<int> samples = DecodeMsAdpcm(w.data, 512, standard);
    EXPECT_EQ(samples.size(), 46806u);
    if (samples.size() > 30000)
        ExpectGentleChime(samples, 32768, true, "ID_START");
}

TEST(Files, FinishSoundIsEightBitPcmOfExactLength) {
    const Wav w = ReadWav(content::SoundData("ID_FINISH"));
    EXPECT_TRUE(w.riffSizeRight);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.bits, 8);
    EXPECT_EQ(w.blockAlign, 1);
    EXPECT_EQ(w.bytesPerSecond, 22050);
    EXPECT_EQ(w.data.size(), 41057);
    std::vector<int> samples;
    for (char c : w.data)
        samples.push_back(static_cast<unsigned char>(c) - 128);
    ExpectGentleChime(samples, 128, false, "ID_FINISH");
}

// The pictures as the station decodes them show exactly the geometry that the proof works on:
// every pixel that is not the white ground is a pixel of a figure or piece, and back.
TEST(Files, DecodedPicturesAgreeWithTheGeometry) {
    const geometry::Catalogue& c = geometry::TheCatalogue();
    for (int n = 1; n <= 30; ++n) {
        const QImage image = content::LoadPicture(n).image;
        const geometry::Layout& layout = c.pictures[static_cast<std::size_t>(n)];
        ASSERT_EQ(image.size(), QSize(layout.width, layout.height)) << n;
        const std::vector<int> ids = geometry::Rasterize(layout);
        int wrong = 0;
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const bool drawn = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                wrong += drawn != (ids[static_cast<std::size_t>(y * layout.width + x)] != 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "picture " << n << ": pixels that differ from the geometry";
    }
}

// The worked examples are line drawings: every line lies on a figure or piece, and every pixel
// on the border of a figure or piece is drawn.
TEST(Files, ExampleDrawingsAgreeWithTheGeometry) {
    const geometry::Catalogue& c = geometry::TheCatalogue();
    auto check = [](const QImage& image, const geometry::Layout& layout, const std::string& name) {
        ASSERT_EQ(image.size(), QSize(layout.width, layout.height)) << name;
        const std::vector<int> ids = geometry::Rasterize(layout);
        auto id = [&](int x, int y) {
            return (x < 0 || y < 0 || x >= layout.width || y >= layout.height) ? 0 : ids[static_cast<std::size_t>(y * layout.width + x)];
        };
        int stray = 0, missing = 0;
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const bool black = (image.pixel(x, y) & 0xFFFFFF) == 0;
                const int here = id(x, y);
                const bool border = here != 0 && (id(x - 1, y) != here || id(x + 1, y) != here || id(x, y - 1) != here || id(x, y + 1) != here);
                stray += black && here == 0;
                missing += border && !black;
            }
        }
        EXPECT_EQ(stray, 0) << name << ": lines off the figures";
        EXPECT_EQ(missing, 0) << name << ": border pixels not drawn";
    };
    for (int i = 1; i <= 4; ++i)
        check(content::ExampleTaskPicture(i), c.exampleTasks[static_cast<std::size_t>(i - 1)], "example task " + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        check(content::ExampleAnswerPicture(i), c.exampleAnswers[static_cast<std::size_t>(i - 1)], "example answer " + std::to_string(i));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
