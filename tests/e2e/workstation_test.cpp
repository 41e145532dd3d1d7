// The workstation pieces that need no X server: the pointer normalisation, the keyboard group
// lookup, the WAV decoder, the backend choice and the sound player without a device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "station/workstation/cue_player.h"
#include "station/workstation/pointer.h"
#include "station/workstation/wav_decoder.h"
#include "station/workstation/workstation.h"
#include "station/workstation/xkb_layouts.h"

#include "content/content.h"

#include "pcm_wav.h"

namespace station {
namespace {

// ---- Pointer normalisation ----

struct NormaliseCase {
    // The normalised values are wider than the 16-bit pixels because a pixel past the edge gives
    // more than 65535.
    int width, height;
    std::uint16_t x, y;
    std::int64_t dx, dy;
};

// The expected value is 65535 / size * pixel, rounded to the nearest integer with ties to even.
// The exact halves tell this from rounding halves up, which would turn 10922.5 into 10923.
TEST(PointerNormalisation, RoundsTheExtendedQuotientTimesThePixel) {
    const NormaliseCase cases[] = {
        {1024, 768, 1000, 120, 63999, 10240},  // 63999.02 and 10239.84
        {1024, 768, 0, 0, 0, 0},
        {1280, 800, 1000, 120, 51199, 9830},   // 51199.21875 and 9830.25
        {1920, 1080, 1000, 120, 34133, 7282},  // 34132.8125 and 7281.666...
        // 65535/2 * 1 = 32767.5 exactly: the half goes to the even neighbour.
        {2, 2, 1, 1, 32768, 32768},
        // 65535/6 * 1 = 10922.5 exactly: even neighbour below.
        {6, 6, 1, 3, 10922, 32768},
        // Past the screen edge the value goes on growing; the platform keeps it on the screen.
        {1024, 768, 2048, 1536, 131070, 131070},
    };
    for (const auto& c : cases) {
        // Adds the case to any failure message, since the line number is the same for every row.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " (" << c.x << "," << c.y << ")");
        EXPECT_EQ(NormalisePointer(c.x, c.y, c.width, c.height), (NormalisedPoint{c.dx, c.dy}));
    }
}

// The way back must undo the rounding for every pixel, not just cut. With span 1024, pixel 1000
// becomes 63999, and 63999 * 1024 / 65536 cut to an integer would give 999.
TEST(PointerNormalisation, BackToPixelsLandsOnTheAskedPixel) {
    for (const int span : {640, 768, 800, 1024, 1080, 1280, 1366, 1920, 2560, 3840, 7680}) {
        for (int pixel = 0; pixel < span; ++pixel) {
            const auto n = NormaliseAxis(static_cast<std::uint16_t>(pixel), span);
            // ASSERT ends the test at the first wrong pixel, so a broken formula does not print
            // thousands of failures.
            ASSERT_EQ(PixelFromNormalised(n, span), pixel) << "span " << span;
        }
    }
}

TEST(PointerNormalisation, BackToPixelsStaysOnTheScreen) {
    // Pixel 2000 normalises to 127998, far beyond 65535, and must come back as the last pixel,
    // 1023. Values below zero come back as 0.
    EXPECT_EQ(PixelFromNormalised(NormaliseAxis(2000, 1024), 1024), 1023);
    EXPECT_EQ(PixelFromNormalised(-5, 1024), 0);
    EXPECT_EQ(PixelFromNormalised(65535, 1024), 1023);
    // A span of zero must give 0 in both directions instead of a division by zero.
    EXPECT_EQ(NormaliseAxis(10, 0), 0);
    EXPECT_EQ(PixelFromNormalised(100, 0), 0);
}

// ---- Keyboard group lookup ----

TEST(KeyboardLayouts, CodesOfTheStation) {
    // Only the full eight-digit code counts: the short "0409" gives an empty name, as does a full
    // code with no layout assigned to it.
    EXPECT_EQ(XkbLayoutOfCode("00000409"), "us");
    EXPECT_EQ(XkbLayoutOfCode("00000419"), "ru");
    EXPECT_EQ(XkbLayoutOfCode("00000407"), "");
    EXPECT_EQ(XkbLayoutOfCode("0409"), "");
    EXPECT_EQ(XkbLayoutOfCode(""), "");
}

// The config is a comma-separated list in one test and a symbols name in the other. The group
// counts from 0, and an empty optional means the layout is not there, which differs from group 0.
struct GroupCase {
    const char* config;
    const char* layout;
    std::optional<int> group;
};

// The group is the position in the list. Spaces and a variant in brackets do not count, so
// "us(intl),ru(phonetic)" has ru at 1, but the name must match whole: "rus" is not "ru".
TEST(KeyboardLayouts, GroupInLayoutList) {
    const GroupCase cases[] = {
        {"us,ru", "us", 0},      {"us,ru", "ru", 1},     {"ru,us", "us", 1},
        {"us", "ru", {}},        {"de,fr,ru", "ru", 2},  {"us(intl),ru(phonetic)", "ru", 1},
        {"rus,us", "ru", {}},    {"", "us", {}},         {"us,ru", "", {}},
        {"de,fr,it,es,ru", "ru", {}},  // a fifth layout is no group of XKB
        {" us , ru ", "ru", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.config << "' " << c.layout);
        EXPECT_EQ(GroupInLayoutList(c.config, c.layout), c.group);
    }
}

// Here the number after the colon decides, not the position. It counts from 1, so "ru:4" is group
// 3, and a layout without a number is group 0. A number past the four groups, as in "ru:9", gives
// none.
TEST(KeyboardLayouts, GroupInSymbolsName) {
    const GroupCase cases[] = {
        {"pc+us+ru:2+inet(evdev)", "us", 0},
        {"pc+us+ru:2+inet(evdev)", "ru", 1},
        {"pc+ru+us:2+inet(evdev)+group(alt_shift_toggle)", "us", 1},
        {"pc+us+inet(evdev)", "ru", {}},
        {"pc+de+us(intl):3+ru:4", "ru", 3},
        {"pc+us+ru:9", "ru", {}},
        {"", "us", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.config << "' " << c.layout);
        EXPECT_EQ(GroupInSymbolsName(c.config, c.layout), c.group);
    }
}

// ---- WAV decoding ----

std::vector<std::uint8_t> ReadFile(const QString& path) {
    // A file that cannot be opened yields an empty vector, not an error.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sine of `frames` samples written by libsndfile in the given WAV encoding.
std::vector<std::uint8_t> WriteWav(const QTemporaryDir& dir, int subformat, int rate, int channels,
                                   sf_count_t frames) {
    // The name is fixed, so a second call with the same directory overwrites the first sound.
    const QString path = dir.filePath("sound.wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subformat;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // ASSERT macros need a function returning void, so this helper records the failure with EXPECT
    // and leaves by hand with no bytes.
    if (file == nullptr) return {};
    std::vector<short> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The index runs over interleaved samples, so with two channels each one gets every second
        // value of the sine. The peak of 12000 stays well inside 16 bits.
        samples[i] = static_cast<short>(12000.0 * std::sin(static_cast<double>(i) * 0.05));
    }
    EXPECT_EQ(sf_writef_short(file, samples.data(), frames), frames);
    // Closing must come before the read, because it completes the header and writes out what is
    // still buffered.
    sf_close(file);
    return ReadFile(path);
}

// The frames libsndfile itself reports, whole blocks included.
sf_count_t RawFrames(const QTemporaryDir& dir, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath("raw.wav");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when sf_open reads it.
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    // -1 cannot be mistaken for a frame count, so a file that does not open fails the comparisons
    // in the tests.
    if (file == nullptr) return -1;
    sf_close(file);
    return info.frames;
}

void SetFactFrames(std::vector<std::uint8_t>& bytes, std::uint32_t frames) {
    const auto it = std::search(bytes.begin(), bytes.end(), std::begin("fact"), std::end("fact") - 1);
    ASSERT_NE(it, bytes.end()) << "no fact chunk";
    // Skips the four letters of the tag and the four bytes of the chunk size to reach the sample
    // count.
    const auto at = static_cast<std::size_t>(it - bytes.begin()) + 8;
    // The count is stored lowest byte first: 1000 (0x3E8) becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(frames >> (8 * i));
}

// A PCM WAV assembled byte by byte at 8000 Hz, with an optional fact chunk.
std::vector<std::uint8_t> HandMadePcm(const std::vector<std::uint8_t>& data, int bits,
                                      std::optional<std::uint32_t> fact) {
    return testsound::PcmWav(data, bits, 8000, fact);
}

TEST(WavDecoder, MsAdpcmIsCutToTheFactSampleCount) {
    QTemporaryDir dir;
    auto bytes = WriteWav(dir, SF_FORMAT_MS_ADPCM, 22050, 1, 46806);
    // The fixture shows the fault being mended: libsndfile alone delivers whole blocks.
    ASSERT_GT(RawFrames(dir, bytes), 46806);

    auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->sampleRate, 22050);
    EXPECT_EQ(sound->Frames(), 46806);
    // The decoded sound is the sine, not silence: ADPCM keeps it within a few percent.
    EXPECT_NEAR(sound->samples[200], 12000.0 * std::sin(200 * 0.05), 800.0);

    // A changed count must change the result, which shows that the length really comes from the
    // fact chunk.
    SetFactFrames(bytes, 1000);
    sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Frames(), 1000);

    // A fact chunk that claims more than the blocks hold adds no padding.
    SetFactFrames(bytes, 1000000);
    sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Frames(), RawFrames(dir, bytes));
}

TEST(WavDecoder, EightBitPcmKeepsEverySampleAndItsValue) {
    QTemporaryDir dir;
    const auto written = WriteWav(dir, SF_FORMAT_PCM_U8, 11025, 1, 8000);
    auto sound = DecodeWav(written.data(), written.size());
    ASSERT_TRUE(sound);
    // PCM has no blocks to fill up, so nothing may be cut off or added.
    EXPECT_EQ(sound->Frames(), 8000);
    EXPECT_EQ(sound->sampleRate, 11025);

    // Unsigned 8-bit: 128 is silence, 0 the lowest and 255 the highest level.
    const auto bytes = HandMadePcm({0, 128, 255, 64}, 8, std::nullopt);
    sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    // Each value is (byte - 128) * 256: 0 gives -32768, 255 gives 127 * 256 = 32512 and 64 gives
    // -16384.
    EXPECT_EQ(sound->samples, (std::vector<std::int16_t>{-32768, 0, 32512, -16384}));
}

// Cutting to the fact count, right for ADPCM, would leave no samples here. All three must survive,
// each read lowest byte first.
TEST(WavDecoder, PlainPcmIgnoresAZeroFactChunk) {
    const auto bytes = HandMadePcm({10, 0, 20, 0, 30, 0}, 16, 0u);
    const auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, (std::vector<std::int16_t>{10, 20, 30}));
}

TEST(WavDecoder, StereoFramesCountPairs) {
    QTemporaryDir dir;
    const auto bytes = WriteWav(dir, SF_FORMAT_PCM_16, 44100, 2, 500);
    const auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->Frames(), 500);
    // Samples are counted per channel value, so 500 frames of two channels make 1000.
    EXPECT_EQ(sound->samples.size(), 1000u);
}

TEST(WavDecoder, BytesThatAreNoSoundGiveNothing) {
    const std::string text(4096, 'x');
    EXPECT_FALSE(DecodeWav(text.data(), text.size()));
    EXPECT_FALSE(DecodeWav(nullptr, 0));
    // A valid start with neither a fmt nor a data chunk: the size 4 covers just the word "WAVE".
    const std::vector<std::uint8_t> riffOnly = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(DecodeWav(riffOnly.data(), riffOnly.size()));
}

TEST(WavDecoder, ATruncatedSoundDecodesWhatIsThere) {
    QTemporaryDir dir;
    auto bytes = WriteWav(dir, SF_FORMAT_MS_ADPCM, 22050, 1, 46806);
    // Half of 46806 samples is 23403, which lies between the two limits below. A decoder that
    // filled up to the full count would exceed the upper one.
    bytes.resize(bytes.size() / 2);
    const auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    // About half of the blocks are there; the decoder must not make up the rest.
    EXPECT_GT(sound->Frames(), 20000);
    EXPECT_LT(sound->Frames(), 24000);
}

TEST(WavDecoder, EmbeddedCues) {
    // The three spellings differ only in case and must all find the same sound.
    for (const char* name : {"ID_start", "ID_START", "id_start"}) {
        const QByteArray bytes = content::SoundData(name);
        const auto sound = DecodeWav(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->Frames(), 46806) << name;
        EXPECT_EQ(sound->sampleRate, 22050);
        EXPECT_EQ(sound->channels, 1);
    }
    const QByteArray finish = content::SoundData("ID_Finish");
    const auto sound = DecodeWav(finish.constData(), static_cast<std::size_t>(finish.size()));
    ASSERT_TRUE(sound);
    EXPECT_GT(sound->Frames(), 0);
    // An unknown name gives an empty array, not an error.
    EXPECT_TRUE(content::SoundData("ID_none").isEmpty());
}

// ---- Backend choice and the player ----

TEST(WorkstationFactory, BackendByPlatformName) {
    // The names are compared exactly, including case, so "XCB" does not select X11. Whatever is
    // not recognised, even the empty name, falls back to the recording backend.
    const std::pair<const char*, WorkstationBackend> cases[] = {
        {"xcb", WorkstationBackend::X11},          {"windows", WorkstationBackend::Windows},
        {"offscreen", WorkstationBackend::Recording}, {"wayland", WorkstationBackend::Recording},
        {"minimal", WorkstationBackend::Recording},   {"", WorkstationBackend::Recording},
        {"XCB", WorkstationBackend::Recording},
    };
    for (const auto& [name, backend] : cases) EXPECT_EQ(BackendForPlatform(name), backend) << name;
}

// A host without a window that only counts menu commands, so that a test can show none was added.
struct NoHost : WorkstationHost {
    std::uintptr_t NativeWindowHandle() override { return 0; }
    void AddWindowMenuCommand(std::uint32_t, const std::string&) override { ++commands; }
    int commands = 0;
};

TEST(WorkstationFactory, OffscreenGetsTheRecordingBackend) {
    // The test depends on the platform main sets. That default gives way to a value already in the
    // environment, and with another platform the test stops here before any backend is made.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    NoHost host;
    int soundsAsked = 0;
    auto ws = CreateWorkstation(host, [&](const std::string&) {
        ++soundsAsked;
        return std::vector<std::uint8_t>{};
    });
    auto* recording = dynamic_cast<RecordingWorkstation*>(ws.get());
    ASSERT_NE(recording, nullptr);
    ws->PlayCue("ID_start");
    ws->HideTaskbar();
    ws->AddAboutCommand();
    ws->MovePointer(1000, 120);
    // The recording holds each call in order, arguments included, so a missing, extra or swapped
    // call fails the comparison.
    EXPECT_EQ(recording->calls, (std::vector<std::string>{"PlayCue ID_start", "HideTaskbar",
                                                           "AddAboutCommand", "MovePointer 1000,120"}));
    // It touches neither the window's menu nor the sounds.
    EXPECT_EQ(host.commands, 0);
    EXPECT_EQ(soundsAsked, 0);
}

// Until the player has finished with its cue, for at most 20 s.
bool Finishes(const CuePlayer& player) {
    QElapsedTimer waited;
    waited.start();
    while (player.IsPlaying() && waited.elapsed() < 20000) {
        // Handles events while it waits, for up to 50 ms at a time, so that work queued for this
        // thread is not held up by the wait itself.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Asks the player once more instead of the clock, so a cue that ends right at the limit still
    // counts as finished.
    return !player.IsPlaying();
}

TEST(CuePlayer, WithoutAnOutputDeviceNothingPlaysAndNothingIsShown) {
    // The opposite of the condition in the two device tests below, so a machine runs either this
    // test or those.
    if (CuePlayer::OutputAvailable()) GTEST_SKIP() << "this machine has an audio output";
    QTemporaryDir dir;
    // Ten minutes of sound: a player that waited for it would not come back.
    const auto bytes = WriteWav(dir, SF_FORMAT_PCM_16, 8000, 1, 8000 * 600);
    const auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    CuePlayer player;
    QElapsedTimer call;
    call.start();
    player.Play(*sound);
    // Times the call to Play alone; the end of the cue is checked separately afterwards.
    EXPECT_LT(call.elapsed(), 5000);
    EXPECT_TRUE(Finishes(player)) << "a cue without an output device never ended";
    // A player that reported the missing device in a message box would leave a top-level widget
    // here.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    // A sound without any samples must end too and not leave the player busy.
    player.Play(DecodedSound{});
    EXPECT_TRUE(Finishes(player));
}

TEST(CuePlayer, ANewCueReplacesTheOneStillPlaying) {
    if (!CuePlayer::OutputAvailable()) GTEST_SKIP() << "no audio output on this machine";
    QTemporaryDir dir;
    // Five seconds of sound, so the first cue is still playing when the second follows a moment
    // later.
    const auto bytes = WriteWav(dir, SF_FORMAT_PCM_16, 22050, 1, 22050 * 5);
    const auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    CuePlayer player;
    player.Play(*sound);
    EXPECT_TRUE(player.IsPlaying());
    player.Play(*sound);
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    // No events are handled between Stop and this check, so Stop must take effect before it
    // returns.
    EXPECT_FALSE(player.IsPlaying());
}

TEST(CuePlayer, ACueIsFedToItsEndAndTheDeviceLetGo) {
    if (!CuePlayer::OutputAvailable()) GTEST_SKIP() << "no audio output on this machine";
    QTemporaryDir dir;
    // Longer than the device's buffer, so that it has to be fed while it plays.
    const auto bytes = WriteWav(dir, SF_FORMAT_MS_ADPCM, 22050, 1, 22050);
    const auto sound = DecodeWav(bytes.data(), bytes.size());
    ASSERT_TRUE(sound);
    CuePlayer player;
    QElapsedTimer played;
    played.start();
    player.Play(*sound);
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_TRUE(Finishes(player)) << "the sound never came to its end";
    // A second of sound: played, not dropped.
    EXPECT_GE(played.elapsed(), 900);
    // A cue after the end plays again.
    player.Play(*sound);
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    // The stored WAV bytes, decoded on the player's thread, play as long as the decoded sound.
    played.restart();
    player.PlayWav(bytes);
    // The player has to count as busy as soon as PlayWav returns, whether or not the bytes are
    // decoded yet. Otherwise Finishes would report the end before the sound began.
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_TRUE(Finishes(player)) << "the stored sound never came to its end";
    // 22050 frames at 22050 Hz last 1000 ms; the limit leaves 100 ms of slack.
    EXPECT_GE(played.elapsed(), 900);
}

// Needs no skip: the bytes fail to decode, so the result is the same with or without an output
// device. They begin with "RIFF", so those four letters alone must not be taken for a sound.
TEST(CuePlayer, StoredBytesThatAreNoSoundPlayNothing) {
    CuePlayer player;
    const std::string text = "RIFF, but not a sound";
    player.PlayWav(std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(Finishes(player)) << "bytes that are no sound kept the player busy";
}

}  // namespace
}  // namespace station

int main(int argc, char** argv) {
    // Also for the listing of the tests at build time, which runs without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it. A full
    // QApplication is needed because one test looks at the widgets.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
