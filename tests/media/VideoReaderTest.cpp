/*
 * Checks VideoReader against generated videos: counter videos, whose frames carry their own index
 * (read back with frameIndexOf), and still videos split into four flat coloured quarters. It also
 * uses byte-patched copies of a good AVI. openCounter writes each Source file once per test folder
 * and opens it with a chosen thread count. The tests cover timestamp order under frame threads,
 * conversion to 32-bit pixels and to 5-6-5 with either fourth byte, seeking with frameAt and then
 * continuing with next or rewind, the shown shape and turn, and the refusal of files without
 * pictures or with oversized frames.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "MediaFixtures.h"
#include "TestEnv.h"
#include "platform/media/VideoReader.h"

using platform::MediaWriterSettings;
using platform::VideoFrame32;
using platform::VideoFrame565;
using platform::VideoReader;
using testsupport::makeTempFolder;

namespace {

// One encoding of the counter video: the file name, plus the container, codec and B-frame count
// handed to the writer.
struct Source {
    const char* name;
    MediaWriterSettings::Container container;
    MediaWriterSettings::VideoCodec codec;
    int bFrames;
};

// MPEG-4 with B-frames stores frames out of display order; MJPEG in AVI stores every frame whole.
constexpr Source kSources[] = {
    {"counter.mp4", MediaWriterSettings::Container::Mp4, MediaWriterSettings::VideoCodec::Mpeg4, 2},
    {"counter.avi", MediaWriterSettings::Container::Avi, MediaWriterSettings::VideoCodec::Mjpeg, 0},
};

// Writes the file only if it is not already there, so the loops in one test reuse a single file.
// On failure it records a non-fatal EXPECT and returns nullptr, which is why callers follow it
// with ASSERT_TRUE(reader).
std::unique_ptr<VideoReader> openCounter(const std::string& dir, const Source& source, int threads = 0)
{
    mediatest::VideoSpec spec;
    spec.container = source.container;
    spec.codec = source.codec;
    spec.bFrames = source.bFrames;
    const std::string path = dir + "/" + source.name;
    if (!std::filesystem::exists(path))
        mediatest::writeCounterVideo(path, spec);
    auto reader = VideoReader::open(path, VideoReader::Options{.threads = threads});
    EXPECT_TRUE(reader.ok()) << source.name << ": " << (reader.ok() ? "" : reader.error());
    return reader.ok() ? std::move(reader.value()) : nullptr;
}

}  // namespace

// Frame threads hand frames back several at a time and out of step with the packets fed in:
// every frame still comes, once, in order.
TEST(VideoReader, FramesComeInTimeStampOrder)
{
    const std::string dir = makeTempFolder("order");
    // Runs on one thread and on four, once for each source, so frame threads handing back several
    // frames at a time are covered.
    for (const int threads : {1, 4}) {
        for (const Source& source : kSources) {
            SCOPED_TRACE(std::string(source.name) + " on " + std::to_string(threads) + " threads");
            auto reader = openCounter(dir, source, threads);
            ASSERT_TRUE(reader);
            // The counter video is 64 x 48 at 10 frames a second. Thirty frames make about 3.0 s.
            EXPECT_EQ(reader->width(), 64);
            EXPECT_EQ(reader->height(), 48);
            EXPECT_DOUBLE_EQ(reader->frameRate().perSecond(), 10.0);
            EXPECT_NEAR(reader->duration(), 3.0, 0.05);
            VideoFrame32 frame;
            int count = 0;
            bool fourthByteZero = true;
            // next() gives a result holding a bool. An error fails the test, false means the
            // stream has ended, and true means frame was filled.
            for (;;) {
                auto got = reader->next(frame);
                ASSERT_TRUE(got.ok()) << got.error();
                if (!*got)
                    break;
                // The index must equal the running count, so a skipped or repeated frame shows at
                // once. The timestamp is count / 10, so frame 20 falls at 2.0 s.
                EXPECT_EQ(mediatest::frameIndexOf(frame), count);
                EXPECT_NEAR(frame.seconds, count / 10.0, 1e-6);
                EXPECT_GE(frame.stride, frame.width);
                // The default options are expected to leave the fourth byte of every pixel zero.
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width; ++x)
                        fourthByteZero = fourthByteZero && (frame.pixel(x, y) >> 24) == 0;
                ++count;
            }
            // All thirty frames arrived, none past the end.
            EXPECT_EQ(count, 30);
            EXPECT_TRUE(fourthByteZero);
        }
    }
}

namespace {

// A picture of odd width and height in four flat quarters, of colours that limited and full
// range, BT.601 and BT.709 each turn into different pixels.
constexpr int kOddWidth = 37;
constexpr int kOddHeight = 23;
constexpr uint32_t kQuarters[2][2] = {{0x00C04030u, 0x0030A050u}, {0x004060C0u, 0x00E0E0E0u}};

// kOddHeight / 2 is 11, so rows 0 to 10 take the top pair and rows 11 to 22 the bottom. kOddWidth
// / 2 is 18, so columns 0 to 17 take the left colour and 18 to 36 the right.
uint32_t quarterColour(int x, int row) { return kQuarters[row < kOddHeight / 2 ? 0 : 1][x < kOddWidth / 2 ? 0 : 1]; }

// Places well inside each quarter, the right column and bottom row among them.
constexpr struct {
    // The probes are (3,3), (35,3), (3,21), (35,21) and (32,19), one or more in each quarter, away
    // from the edges where the quarters meet.
    int x;
    int y;
} kProbes[] = {{3, 3}, {kOddWidth - 2, 3}, {3, kOddHeight - 2}, {kOddWidth - 2, kOddHeight - 2}, {kOddWidth - 5, kOddHeight - 4}};

// Gives the absolute difference between the 8-bit channels that sit at the given shift, for
// example bits 16 to 23 when shift is 16.
int channelOff(uint32_t got, uint32_t want, int shift) { return std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)); }

}  // namespace

// Every row of a converted frame starts at its stride, whatever the width, and the fourth byte
// is the one asked for in every pixel; the colours are the stream's, in both ranges (MJPEG is
// full range, MPEG-4 limited).
TEST(VideoReader, OddSizedPicturesConvertRightInEveryForm)
{
    const std::string dir = makeTempFolder("oddsize");
    using Container = MediaWriterSettings::Container;
    using Codec = MediaWriterSettings::VideoCodec;
    const struct {
        const char* name;
        Container container;
        Codec codec;
    } kinds[] = {{"odd.avi", Container::Avi, Codec::Mjpeg}, {"odd.mp4", Container::Mp4, Codec::Mpeg4}};
    for (const auto& kind : kinds) {
        const std::string path = dir + "/" + kind.name;
        // Two frames are written: the first is read as 32-bit, the second as 5-6-5.
        ASSERT_TRUE(mediatest::writeStillVideo(path,
                                               {.container = kind.container, .codec = kind.codec, .width = kOddWidth,
                                                .height = kOddHeight, .frames = 2, .quality = 1},
                                               quarterColour));
        for (const auto fourth : {platform::FourthByte::Zero, platform::FourthByte::Opaque}) {
            const uint32_t fourthByte = fourth == platform::FourthByte::Opaque ? 0xFFu : 0u;
            SCOPED_TRACE(std::string(kind.name) + (fourthByte ? " opaque" : " zero"));
            auto reader = VideoReader::open(path, VideoReader::Options{.threads = 2, .fourthByte = fourth});
            ASSERT_TRUE(reader.ok()) << reader.error();
            VideoFrame32 wide;
            auto got = (*reader)->next(wide);
            ASSERT_TRUE(got.ok() && *got);
            ASSERT_EQ(wide.width, kOddWidth);
            ASSERT_EQ(wide.height, kOddHeight);
            ASSERT_GE(wide.stride, wide.width);
            // The last row needs stride * (height - 1) + width pixels. With a stride of 40 that is
            // 40 * 22 + 37 = 917.
            ASSERT_GE(wide.pixels.size(), size_t(wide.stride) * size_t(wide.height - 1) + size_t(wide.width));
            int wrongFourth = 0;
            for (int y = 0; y < wide.height; ++y)
                for (int x = 0; x < wide.width; ++x)
                    wrongFourth += (wide.pixel(x, y) >> 24) != fourthByte;
            EXPECT_EQ(wrongFourth, 0);
            // Each channel may be off by 10 to allow for lossy coding and the colour conversion.
            for (const auto& probe : kProbes) {
                const uint32_t want = quarterColour(probe.x, probe.y);
                const uint32_t pixel = wide.pixel(probe.x, probe.y);
                for (const int shift : {16, 8, 0})
                    EXPECT_LE(channelOff(pixel, want, shift), 10)
                        << std::hex << pixel << " for " << want << " at " << std::dec << probe.x << ", " << probe.y;
            }

            // The 5-6-5 form of the frame after it: the same colours to five or six bits.
            VideoFrame565 narrow;
            got = (*reader)->next(narrow);
            ASSERT_TRUE(got.ok() && *got);
            ASSERT_EQ(narrow.width, kOddWidth);
            ASSERT_GE(narrow.stride, narrow.width);
            for (const auto& probe : kProbes) {
                const uint32_t want = quarterColour(probe.x, probe.y);
                const uint16_t pixel = narrow.pixel(probe.x, probe.y);
                // Moves the 5-6-5 fields to the top of their 8-bit channels: red to bits 19 to 23,
                // green to 10 to 15, blue to 3 to 7. The dropped low bits explain the looser
                // tolerance of 16.
                const uint32_t wide565 = uint32_t(pixel >> 11) << 19 | uint32_t(pixel >> 5 & 0x3F) << 10 | uint32_t(pixel & 0x1F) << 3;
                for (const int shift : {16, 8, 0})
                    EXPECT_LE(channelOff(wide565, want, shift), 16) << "5-6-5 at " << probe.x << ", " << probe.y;
            }
        }
    }
}

TEST(VideoReader, FrameAtATimeIsTheOneShowingThen)
{
    struct Case {
        double seconds;
        int frame;
    };
    constexpr Case kCases[] = {
        {2.0, 20}, {0.0, 0}, {2.05, 20}, {2.099, 20}, {0.95, 9}, {1.0, 10}, {2.9, 29}, {100.0, 29}, {-3.0, 0},
    };
    const std::string dir = makeTempFolder("at");
    for (const Source& source : kSources) {
        auto reader = openCounter(dir, source);
        ASSERT_TRUE(reader);
        for (const Case& c : kCases) {
            VideoFrame32 frame;
            auto got = reader->frameAt(c.seconds, frame);
            ASSERT_TRUE(got.ok() && *got) << source.name << " at " << c.seconds;
            EXPECT_EQ(mediatest::frameIndexOf(frame), c.frame) << source.name << " at " << c.seconds;
            EXPECT_NEAR(frame.seconds, c.frame / 10.0, 1e-6) << source.name << " at " << c.seconds;
        }
    }
}

// After a seek, next continues from the frame shown: 0.55 shows 5, and next then gives 6. Frame 29
// at 2.9 has no successor, so next reports the end. rewind returns to frame 0.
TEST(VideoReader, PlayingOnFromAPositionContinuesWithTheNextFrame)
{
    const std::string dir = makeTempFolder("on");
    for (const Source& source : kSources) {
        auto reader = openCounter(dir, source);
        ASSERT_TRUE(reader);
        VideoFrame565 frame;
        for (double at : {2.0, 0.55, 2.9}) {
            ASSERT_TRUE(reader->frameAt(at, frame).ok());
            const int shown = mediatest::frameIndexOf(frame);
            auto got = reader->next(frame);
            ASSERT_TRUE(got.ok());
            if (shown == 29) {
                EXPECT_FALSE(*got) << source.name;
            } else {
                ASSERT_TRUE(*got);
                EXPECT_EQ(mediatest::frameIndexOf(frame), shown + 1) << source.name << " after " << at;
            }
        }
        ASSERT_TRUE(reader->rewind().ok());
        ASSERT_TRUE(reader->next(frame).ok());
        EXPECT_EQ(mediatest::frameIndexOf(frame), 0) << source.name << " after rewinding";
    }
}

TEST(VideoReader, TheTopRowComesFirstInBothForms)
{
    const std::string dir = makeTempFolder("orientation");
    const std::string path = dir + "/redtop.avi";
    // Red in the top eight rows, blue below.
    ASSERT_TRUE(mediatest::writeStillVideo(path, {.width = 32, .height = 32, .quality = 2, .framesPerSecond = 10},
                                           [](int, int row) { return row < 8 ? 0x00FF0000u : 0x000000FFu; }));
    auto reader = VideoReader::open(path);
    ASSERT_TRUE(reader.ok());
    VideoFrame32 wide;
    ASSERT_TRUE((*reader)->frameAt(0.0, wide).ok());
    // In the 32-bit form, row 2 must be strongly red with little blue, and row 29 the reverse.
    // That shows the first row in memory is the top of the picture.
    EXPECT_GT(wide.pixel(16, 2) >> 16 & 0xFF, 200u);
    EXPECT_LT(wide.pixel(16, 2) & 0xFF, 50u);
    EXPECT_GT(wide.pixel(16, 29) & 0xFF, 200u);
    EXPECT_LT(wide.pixel(16, 29) >> 16 & 0xFF, 50u);
    VideoFrame565 narrow;
    ASSERT_TRUE((*reader)->frameAt(0.0, narrow).ok());
    // In 5-6-5, red is the top five bits and blue the bottom five, each out of 31.
    EXPECT_GT(narrow.pixel(16, 2) >> 11, 25u);
    EXPECT_LT(narrow.pixel(16, 2) & 0x1F, 6u);
    EXPECT_GT(narrow.pixel(16, 29) & 0x1F, 25u);
    EXPECT_LT(narrow.pixel(16, 29) >> 11, 6u);
}

// Frames come in the shape the video is shown in: stretched by the sample aspect ratio its
// pictures were made for, and turned upright as its display matrix says (a phone's upright
// video is stored on its side).
TEST(VideoReader, FramesComeInTheShapeAndTurnTheVideoIsShownIn)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int aspectNumerator;
        int aspectDenominator;
        int turn;
        int shownWidth;
        int shownHeight;
        const char* quarters;
    };
    // The shown width is the stored width times the aspect ratio: 720 * 64 / 45 = 1024, and 720 *
    // 8 / 9 = 640. Quarter turns swap width and height. An aspect of 1000:1 is ignored, leaving
    // 320 x 180. The quarters strings read top-left, top-right, '/', bottom-left, bottom-right.
    constexpr Case kCases[] = {
        {"16:9 PAL, anamorphic", 720, 576, 64, 45, 0, 1024, 576, "RG/BW"},
        {"4:3 NTSC, narrow pixels", 720, 480, 8, 9, 0, 640, 480, "RG/BW"},
        {"landscape stored, a quarter turn clockwise", 320, 180, 1, 1, 90, 180, 320, "BR/WG"},
        {"upside down", 320, 180, 1, 1, 180, 320, 180, "WB/GR"},
        {"a quarter turn the other way", 320, 180, 1, 1, 270, 180, 320, "GW/RB"},
        {"a damaged aspect ratio is passed over", 320, 180, 1000, 1, 0, 320, 180, "RG/BW"},
    };
    const std::string dir = makeTempFolder("shape");
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/shape" + std::to_string(n++) + ".mp4";
        mediatest::StillVideo spec{.container = MediaWriterSettings::Container::Mp4,
                                   .codec = MediaWriterSettings::VideoCodec::Mpeg4,
                                   .width = c.width,
                                   .height = c.height,
                                   .frames = 2,
                                   .quality = 2,
                                   .framesPerSecond = 10,
                                   .aspectNumerator = c.aspectNumerator,
                                   .aspectDenominator = c.aspectDenominator,
                                   .turn = c.turn};
        ASSERT_TRUE(mediatest::writeStillVideo(path, spec, [&](int x, int row) {
            return mediatest::quarterColour(x, row, c.width, c.height);
        }));
        auto reader = VideoReader::open(path);
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ((*reader)->width(), c.shownWidth);
        EXPECT_EQ((*reader)->height(), c.shownHeight);
        EXPECT_EQ((*reader)->turn(), c.turn);
        VideoFrame32 frame;
        ASSERT_TRUE((*reader)->frameAt(0.0, frame).ok());
        EXPECT_EQ(frame.width, c.shownWidth);
        EXPECT_EQ(frame.height, c.shownHeight);
        EXPECT_EQ(mediatest::quartersOf(frame), c.quarters);
        VideoFrame565 narrow;
        ASSERT_TRUE((*reader)->next(narrow).ok());
        EXPECT_EQ(narrow.width, c.shownWidth);
        EXPECT_EQ(narrow.height, c.shownHeight);
        // The 5-6-5 form turns the same way: red where the red quarter shows.
        const size_t red = std::string(c.quarters).find('R');
        const int x = red % 3 == 0 ? narrow.width / 4 : narrow.width * 3 / 4;
        const int y = red < 3 ? narrow.height / 4 : narrow.height * 3 / 4;
        EXPECT_GT(narrow.pixel(x, y) >> 11, 25u);
        EXPECT_LT(narrow.pixel(x, y) & 0x1F, 6u);
    }
}

// A WAV has no picture stream, and a missing file cannot be opened. Both must fail.
TEST(VideoReader, FilesWithoutPicturesAreRefused)
{
    const std::string dir = makeTempFolder("nopictures");
    EXPECT_FALSE(VideoReader::open(mediatest::writeWav(dir + "/tone.wav", 0.5)).ok());
    EXPECT_FALSE(VideoReader::open(dir + "/missing.mp4").ok());
}

namespace {

// Writes v least significant byte first into bytes[at] to bytes[at + 3], which must already exist.
void putLittle32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(v >> (8 * i));
}

// Writes v most significant byte first into bytes[at] and bytes[at + 1].
void putBig16(std::string& bytes, size_t at, uint16_t v)
{
    bytes[at] = char(v >> 8);
    bytes[at + 1] = char(v);
}

}  // namespace

TEST(VideoReader, OversizedFramesAreRefusedBeforeTheyAreMade)
{
    const std::string dir = makeTempFolder("oversized");
    mediatest::VideoSpec spec;
    spec.container = MediaWriterSettings::Container::Avi;
    spec.codec = MediaWriterSettings::VideoCodec::Mjpeg;
    spec.width = spec.height = 16;
    spec.frames = 3;
    // A small 16 x 16, three-frame MJPEG AVI, read whole into a string for patching.
    const std::string good = testsupport::readFileText(mediatest::writeCounterVideo(dir + "/small.avi", spec));

    // Every picture says 20000 x 20000, past the pixel budget.
    std::string pictures = good;
    int patched = 0;
    // Searches for the two-byte sequence with an explicit length of 2 and resumes two bytes later.
    // Each match gets 20000 written as a big-endian 16-bit value at offsets 5 and 7.
    for (size_t at = pictures.find("\xFF\xC0", 0, 2); at != std::string::npos; at = pictures.find("\xFF\xC0", at + 2, 2)) {
        putBig16(pictures, at + 5, 20000);
        putBig16(pictures, at + 7, 20000);
        ++patched;
    }
    // One match for each of the three frames, so every picture was patched.
    ASSERT_EQ(patched, 3);

    // However big the stream header says the frames are as well, no such frame is ever made:
    // the file is refused, or its frames are.
    testsupport::writeFile(dir + "/pictures.avi", pictures);
    const size_t strf = pictures.find("strf");
    ASSERT_NE(strf, std::string::npos);
    putLittle32(pictures, strf + 12, 40000);
    putLittle32(pictures, strf + 16, 40000);
    testsupport::writeFile(dir + "/claimed.avi", pictures);
    // Either open refuses the file, or each frame read (up to five) is at most 16 wide, and the
    // last frame buffer holds no more than 16 * 16 pixels.
    for (const char* name : {"pictures.avi", "claimed.avi"}) {
        auto reader = VideoReader::open(dir + "/" + name);
        if (!reader.ok())
            continue;
        VideoFrame32 frame;
        for (int i = 0; i < 5; ++i) {
            auto got = (*reader)->next(frame);
            if (!got.ok() || !*got)
                break;
            EXPECT_LE(frame.width, 16) << name;
        }
        EXPECT_LE(frame.pixels.size(), 16u * 16u) << name;
    }
}
