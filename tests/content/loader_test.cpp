// The picture loader and the other ways into the embedded content, as the window uses them.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdint>

#include "content/content.h"

namespace {

using content::PictureSlot;

QByteArray TaskPictureBytes() {
    QFile file(":/content/pictures/01.gif");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(PictureSlots, EveryNumberGoesToItsElement) {
    const struct {
        int number;
        PictureSlot slot;
    } cases[] = {
        {-1, PictureSlot::None},    {0, PictureSlot::None},     {1, PictureSlot::Task},     {12, PictureSlot::Task},
        {20, PictureSlot::Task},    {21, PictureSlot::AnswerA}, {22, PictureSlot::AnswerB}, {23, PictureSlot::AnswerC},
        {24, PictureSlot::AnswerD}, {25, PictureSlot::AnswerE}, {26, PictureSlot::AnswerA}, {27, PictureSlot::AnswerB},
        {28, PictureSlot::AnswerC}, {29, PictureSlot::AnswerD}, {30, PictureSlot::AnswerE}, {31, PictureSlot::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(content::SlotOfPicture(c.number), c.slot) << "picture " << c.number;
}

TEST(LoadPicture, LoadsEveryPictureAtTheSizeOfItsElement) {
    for (int n = 1; n <= 30; ++n) {
        content::LoadedPicture p = content::LoadPicture(n);
        EXPECT_EQ(p.slot, content::SlotOfPicture(n)) << n;
        const QSize expected = n <= 20 ? QSize(253, 213) : QSize(189, 159);
        EXPECT_EQ(p.image.size(), expected) << "picture " << n;
    }
}

TEST(LoadPicture, PicturesOfOneElementDiffer) {
    // Set A and set B share the answer elements; tasks share the task element.
    for (int k = 21; k <= 25; ++k)
        EXPECT_NE(content::LoadPicture(k).image, content::LoadPicture(k + 5).image) << k;
    for (int t = 2; t <= 20; ++t)
        EXPECT_NE(content::LoadPicture(1).image, content::LoadPicture(t).image) << t;
}

TEST(LoadPicture, NumberWithoutAPictureIsResourceNotFound) {
    for (int n : {0, 31, -1, 100, 2147483647}) {
        try {
            content::LoadPicture(n);
            ADD_FAILURE() << "no error for " << n;
        } catch (const exam::ToolkitError& e) {
            EXPECT_EQ(std::string(e.what()), "Resource " + std::to_string(n) + " not found");
        }
    }
}

TEST(DecodeGif, DecodesWhatLoadPictureShows) {
    EXPECT_EQ(content::DecodeGif(TaskPictureBytes()), content::LoadPicture(1).image);
}

TEST(DecodeGif, AcceptsTheOlderVersionSignature) {
    QByteArray data = TaskPictureBytes();
    data.replace(3, 3, "87a");
    EXPECT_EQ(content::DecodeGif(data), content::LoadPicture(1).image);
}

TEST(DecodeGif, RefusesDamagedAndForeignData) {
    const QByteArray good = TaskPictureBytes();
    ASSERT_GT(good.size(), 900);
    // Offsets in a picture with a 256-colour table: the image descriptor follows at 13 + 768.
    constexpr int image = 13 + 768;
    auto changed = [&](int at, QByteArray bytes) {
        QByteArray d = good;
        d.replace(at, bytes.size(), bytes);
        return d;
    };
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"a PNG signature", QByteArray("\x89PNG\r\n\x1a\n", 8) + good.mid(8)},
        {"an unknown version", changed(3, "90a")},
        {"the header only", good.left(6)},
        {"no image yet", good.left(image)},
        {"cut in the pixel data", good.left(good.size() / 2)},
        {"no trailer", good.left(good.size() - 1)},
        {"zero width", changed(6, QByteArray(2, '\0'))},
        {"image wider than the screen", changed(image + 5, QByteArray("\xFF\x7F", 2))},
        {"code size 0", changed(image + 10, QByteArray(1, '\0'))},
        {"unknown block", changed(image, "!")},
        {"garbage block kind", changed(image, QByteArray(1, '\x55'))},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(content::DecodeGif(c.data), exam::ToolkitError) << c.what;
    }
}

// Damage anywhere in a picture ends in the decoder's error or in some picture, never in a crash
// or a read outside the data.
TEST(DecodeGif, SurvivesDamageAnywhere) {
    const QByteArray good = TaskPictureBytes();
    std::uint32_t noise = 2024;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return noise >> 8;
    };
    int refused = 0, decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = good;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[static_cast<qsizetype>(next() % static_cast<std::uint32_t>(damaged.size()))] = static_cast<char>(next());
        if (round % 3 == 0)
            damaged.truncate(static_cast<qsizetype>(next() % static_cast<std::uint32_t>(damaged.size())));
        try {
            const QImage image = content::DecodeGif(damaged);
            EXPECT_FALSE(image.isNull());
            ++decoded;
        } catch (const exam::ToolkitError&) {
            ++refused;
        }
    }
    // Both happen: a changed colour or pixel still decodes, a cut stream never does.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(decoded, 100);
}

// The station's decoder against Qt's GIF reader: the same pixels for every embedded GIF and for
// GIFs written with features the content does not use.
QImage QtDecode(const QByteArray& data) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

TEST(DecodeGif, AgreesWithQtsReaderOnTheContent) {
    QStringList names;
    for (int n = 1; n <= 30; ++n)
        names << QStringLiteral(":/content/pictures/%1.gif").arg(n, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 4; ++i)
        names << QStringLiteral(":/content/examples/task%1.gif").arg(i);
    for (int i = 1; i <= 5; ++i)
        names << QStringLiteral(":/content/examples/answer%1.gif").arg(i);
    for (const QString& name : names) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray data = file.readAll();
        const QImage ours = Rgb(content::DecodeGif(data));
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours, QtDecode(data)) << name.toStdString();
    }
}

struct GifCase {
    const char* what;
    int width, height;
    int globalBits;  // 0: no global table
    int localBits;   // 0: no local table
    bool interlaced;
    bool version89;
    bool qtAgrees;  // Qt's reader repeats rows of interlaced pictures lower than 4 rows
};

int ToBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

std::vector<GifColorType> Colours(int bits, int shift) {
    std::vector<GifColorType> colours(static_cast<std::size_t>(1 << bits));
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<GifByteType>(i * 7 + static_cast<std::size_t>(shift)), static_cast<GifByteType>(255 - i),
                      static_cast<GifByteType>(i * 13)};
    return colours;
}

// Rows in the order an interlaced picture stores them: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = start; y < height; y += step)
            rows.push_back(y);
    }
    return rows;
}

// A picture of noise written by giflib, long enough for the code table to fill up and restart,
// and the image it shows.
QByteArray WriteGif(const GifCase& c, QImage& expected) {
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, ToBytes, &error);
    EGifSetGifVersion(gif, c.version89);
    const std::vector<GifColorType> globalColours = c.globalBits ? Colours(c.globalBits, 0) : std::vector<GifColorType>{};
    const std::vector<GifColorType> localColours = c.localBits ? Colours(c.localBits, 3) : std::vector<GifColorType>{};
    ColorMapObject* global = c.globalBits ? GifMakeMapObject(1 << c.globalBits, globalColours.data()) : nullptr;
    ColorMapObject* local = c.localBits ? GifMakeMapObject(1 << c.localBits, localColours.data()) : nullptr;
    const std::vector<GifColorType>& used = c.localBits ? localColours : globalColours;
    const int bits = c.localBits ? c.localBits : c.globalBits;
    EXPECT_EQ(EGifPutScreenDesc(gif, c.width, c.height, 8, 0, global), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, c.width, c.height, c.interlaced, local), GIF_OK);
    expected = QImage(c.width, c.height, QImage::Format_RGB32);
    std::uint32_t noise = 12345;
    std::vector<GifPixelType> row(static_cast<std::size_t>(c.width));
    for (int y : StoredRowOrder(c.height, c.interlaced)) {
        for (int x = 0; x < c.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const auto index = static_cast<GifPixelType>((noise >> 16) % (1u << bits));
            row[static_cast<std::size_t>(x)] = index;
            const GifColorType colour = used[index];
            expected.setPixel(x, y, qRgb(colour.Red, colour.Green, colour.Blue));
        }
        EXPECT_EQ(EGifPutLine(gif, row.data(), c.width), GIF_OK);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

TEST(DecodeGif, DecodesGifsWithFeaturesTheContentDoesNotUse) {
    const GifCase cases[] = {
        {"a 256-colour screen full of noise", 200, 150, 8, 0, false, true, true},
        {"interlaced", 37, 29, 8, 0, true, true, true},
        {"interlaced, fewer rows than a pass", 5, 3, 4, 0, true, true, false},
        {"a local colour table only", 40, 30, 0, 4, false, true, true},
        {"a local table over a global one", 40, 30, 8, 2, false, true, true},
        {"two colours", 64, 64, 1, 0, false, true, true},
        {"the older version", 50, 20, 8, 0, false, false, true},
    };
    for (const GifCase& c : cases) {
        QImage expected;
        const QByteArray data = WriteGif(c, expected);
        const QImage ours = Rgb(content::DecodeGif(data));
        EXPECT_EQ(ours, expected) << c.what;
        if (c.qtAgrees) {
            EXPECT_EQ(ours, QtDecode(data)) << c.what;
        }
    }
}

TEST(DecodeGif, ShowsTheFirstImageOverTheBackground) {
    // Screen 4 x 3 with a two-colour table (white, black), background index 0; one 2 x 1 image
    // of black at (1, 1), then a second image that is not shown.
    QByteArray data("GIF89a\x04\x00\x03\x00\x80\x00\x00"
                    "\xFF\xFF\xFF\x00\x00\x00", 19);
    const QByteArray image("\x2C\x01\x00\x01\x00\x02\x00\x01\x00\x00"
                           "\x02\x02\x4C\x0A\x00", 15);  // codes: clear, 1, 1, end
    data += image;
    data += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    data += ';';
    const QImage decoded = Rgb(content::DecodeGif(data));
    ASSERT_EQ(decoded.size(), QSize(4, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool black = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(decoded.pixel(x, y) & 0xFFFFFF, black ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    }
}

TEST(DecodeGif, RefusesAnUnknownCode) {
    // A 1 x 1 picture whose data holds the clear code and then code 7, which no table has yet.
    QByteArray data("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                    "\xFF\xFF\xFF\x00\x00\x00"
                    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                    "\x02\x02\x7C\x01\x00;", 36);
    EXPECT_THROW(content::DecodeGif(data), exam::ToolkitError);
    // The same picture with code 1 instead decodes.
    data[31] = '\x4C';
    EXPECT_EQ(Rgb(content::DecodeGif(data)).pixel(0, 0) & 0xFFFFFF, 0u);
}

TEST(SoundData, FindsSoundsWithoutRegardToCase) {
    const QByteArray start = content::SoundData("ID_START");
    const QByteArray finish = content::SoundData("ID_FINISH");
    ASSERT_TRUE(start.startsWith("RIFF"));
    ASSERT_TRUE(finish.startsWith("RIFF"));
    EXPECT_NE(start, finish);
    EXPECT_EQ(content::SoundData("ID_start"), start);
    EXPECT_EQ(content::SoundData("id_start"), start);
    EXPECT_EQ(content::SoundData("ID_Finish"), finish);
}

TEST(SoundData, UnknownNamesGiveNothing) {
    for (const char* name : {"", "ID_NONE", "ID_START.wav", "../sounds/ID_START", "ID_START ", "pictures/01"})
        EXPECT_TRUE(content::SoundData(name).isEmpty()) << '"' << name << '"';
}

TEST(WindowPictures, HaveTheirSizes) {
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(content::ExampleTaskPicture(i).size(), QSize(562, 539)) << "example task " << i;
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(content::ExampleAnswerPicture(i).size(), QSize(562, 539)) << "example answer " << i;
    EXPECT_TRUE(content::ExampleTaskPicture(0).isNull());
    EXPECT_TRUE(content::ExampleAnswerPicture(6).isNull());
    EXPECT_EQ(content::ArrowKeysPicture().size(), QSize(48, 22));
    EXPECT_EQ(content::EnterGlyph().size(), QSize(36, 18));
    EXPECT_EQ(content::ExitGlyph().size(), QSize(36, 18));
    EXPECT_EQ(content::MainIcon().size(), QSize(32, 32));
    EXPECT_EQ(content::AboutEmblem().size(), QSize(32, 32));
}

TEST(GlyphPart, CutsAHalfAndClearsTheLowerLeftColour) {
    for (const QImage& glyph : {content::EnterGlyph(), content::ExitGlyph()}) {
        const QRgb ground = glyph.pixel(0, 17);
        for (bool disabled : {false, true}) {
            const QImage part = content::GlyphPart(glyph, disabled).toImage();
            ASSERT_EQ(part.size(), QSize(18, 18));
            const int dx = disabled ? 18 : 0;
            int clear = 0, drawn = 0;
            for (int y = 0; y < 18; ++y) {
                for (int x = 0; x < 18; ++x) {
                    const bool isGround = glyph.pixel(dx + x, y) == ground;
                    EXPECT_EQ(qAlpha(part.pixel(x, y)), isGround ? 0 : 255) << x << "," << y;
                    if (!isGround) {
                        EXPECT_EQ(part.pixel(x, y) & 0xFFFFFF, glyph.pixel(dx + x, y) & 0xFFFFFF);
                    }
                    (isGround ? clear : drawn) += 1;
                }
            }
            EXPECT_GT(drawn, 20) << "the tick is drawn";
            EXPECT_GT(clear, 150) << "the ground is clear";
        }
    }
    EXPECT_NE(content::EnterGlyph(), content::ExitGlyph());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
