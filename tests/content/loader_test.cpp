// The picture loader and the other ways into the embedded content, as the window uses them.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "content/content.h"

namespace {

using content::PictureSlot;

// The table probes both sides of each boundary: 0 and 1, 20 and 21, 25 and 26, 30 and 31. Answer
// pictures come in two runs of five over the same slots, so 21 and 26 both give AnswerA, and 25
// and 30 both give AnswerE.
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
    // Each task is compared with picture 1 only, so two later tasks that were equal to each other
    // would still pass.
    for (int t = 2; t <= 20; ++t)
        EXPECT_NE(content::LoadPicture(1).image, content::LoadPicture(t).image) << t;
}

TEST(LoadPicture, NumberWithoutAPictureIsResourceNotFound) {
    for (int n : {0, 31, -1, 100, 2147483647}) {
        try {
            // The result is dropped because only the throw matters; ADD_FAILURE is reached when
            // the call returns normally.
            content::LoadPicture(n);
            ADD_FAILURE() << "no error for " << n;
        } catch (const exam::ToolkitError& e) {
            EXPECT_EQ(std::string(e.what()), "Resource " + std::to_string(n) + " not found");
        }
    }
}

TEST(SoundData, FindsSoundsWithoutRegardToCase) {
    const QByteArray start = content::SoundData("ID_START");
    const QByteArray finish = content::SoundData("ID_FINISH");
    // ASSERT ends the test here if a sound is missing, so the comparisons below never run on two
    // empty arrays, which would be equal.
    ASSERT_TRUE(start.startsWith("RIFF"));
    ASSERT_TRUE(finish.startsWith("RIFF"));
    EXPECT_NE(start, finish);
    EXPECT_EQ(content::SoundData("ID_start"), start);
    EXPECT_EQ(content::SoundData("id_start"), start);
    EXPECT_EQ(content::SoundData("ID_Finish"), finish);
}

TEST(SoundData, UnknownNamesGiveNothing) {
    // Apart from case, the whole name has to match: an extension, a folder or a trailing space
    // makes it unknown.
    for (const char* name : {"", "ID_NONE", "ID_START.wav", "../sounds/ID_START", "ID_START ", "pictures/01"})
        EXPECT_TRUE(content::SoundData(name).isEmpty()) << '"' << name << '"';
}

TEST(WindowPictures, HaveTheirSizes) {
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(content::ExampleTaskPicture(i).size(), QSize(562, 539)) << "example task " << i;
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(content::ExampleAnswerPicture(i).size(), QSize(562, 539)) << "example answer " << i;
    // 0 and 6 lie just outside the ranges looped over above, and such an index gives a null image
    // instead of an exception.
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
        // One pixel, the lower left of the whole 36 by 18 glyph, sets the clear colour for both
        // halves, the disabled one included.
        const QRgb ground = glyph.pixel(0, 17);
        for (bool disabled : {false, true}) {
            const QImage part = content::GlyphPart(glyph, disabled).toImage();
            ASSERT_EQ(part.size(), QSize(18, 18));
            // The disabled half starts at column 18, so its pixel (0, 0) is compared with glyph
            // pixel (18, 0).
            const int dx = disabled ? 18 : 0;
            int clear = 0, drawn = 0;
            for (int y = 0; y < 18; ++y) {
                for (int x = 0; x < 18; ++x) {
                    const bool isGround = glyph.pixel(dx + x, y) == ground;
                    EXPECT_EQ(qAlpha(part.pixel(x, y)), isGround ? 0 : 255) << x << "," << y;
                    if (!isGround) {
                        // The mask drops the alpha byte, which was checked above, and leaves red,
                        // green and blue.
                        EXPECT_EQ(part.pixel(x, y) & 0xFFFFFF, glyph.pixel(dx + x, y) & 0xFFFFFF);
                    }
                    (isGround ? clear : drawn) += 1;
                }
            }
            // The two counts add up to 18 * 18 = 324, so these bounds rule out a half that is
            // blank or filled solid.
            EXPECT_GT(drawn, 20) << "the tick is drawn";
            EXPECT_GT(clear, 150) << "the ground is clear";
        }
    }
    EXPECT_NE(content::EnterGlyph(), content::ExitGlyph());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QGuiApplication is constructed, so the variable must be set
    // before that; a value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
