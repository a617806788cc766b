#include <gtest/gtest.h>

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

std::unique_ptr<VideoReader> openCounter(const std::string& dir, const Source& source)
{
    mediatest::VideoSpec spec;
    spec.container = source.container;
    spec.codec = source.codec;
    spec.bFrames = source.bFrames;
    auto reader = VideoReader::open(mediatest::writeCounterVideo(dir + "/" + source.name, spec));
    EXPECT_TRUE(reader.ok()) << source.name << ": " << (reader.ok() ? "" : reader.error());
    return reader.ok() ? std::move(reader.value()) : nullptr;
}

}  // namespace

TEST(VideoReader, FramesComeInTimeStampOrder)
{
    const std::string dir = makeTempFolder("order");
    for (const Source& source : kSources) {
        auto reader = openCounter(dir, source);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->width(), 64) << source.name;
        EXPECT_EQ(reader->height(), 48) << source.name;
        EXPECT_DOUBLE_EQ(reader->frameRate().perSecond(), 10.0) << source.name;
        EXPECT_NEAR(reader->duration(), 3.0, 0.05) << source.name;
        VideoFrame32 frame;
        int count = 0;
        bool fourthByteZero = true;
        for (;;) {
            auto got = reader->next(frame);
            ASSERT_TRUE(got.ok()) << got.error();
            if (!*got)
                break;
            EXPECT_EQ(mediatest::frameIndexOf(frame), count) << source.name;
            EXPECT_NEAR(frame.seconds, count / 10.0, 1e-6) << source.name;
            EXPECT_GE(frame.stride, frame.width);
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                    fourthByteZero = fourthByteZero && (frame.pixel(x, y) >> 24) == 0;
            ++count;
        }
        EXPECT_EQ(count, 30) << source.name;
        EXPECT_TRUE(fourthByteZero) << source.name;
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
    EXPECT_GT(wide.pixel(16, 2) >> 16 & 0xFF, 200u);
    EXPECT_LT(wide.pixel(16, 2) & 0xFF, 50u);
    EXPECT_GT(wide.pixel(16, 29) & 0xFF, 200u);
    EXPECT_LT(wide.pixel(16, 29) >> 16 & 0xFF, 50u);
    VideoFrame565 narrow;
    ASSERT_TRUE((*reader)->frameAt(0.0, narrow).ok());
    EXPECT_GT(narrow.pixel(16, 2) >> 11, 25u);
    EXPECT_LT(narrow.pixel(16, 2) & 0x1F, 6u);
    EXPECT_GT(narrow.pixel(16, 29) & 0x1F, 25u);
    EXPECT_LT(narrow.pixel(16, 29) >> 11, 6u);
}

TEST(VideoReader, FilesWithoutPicturesAreRefused)
{
    const std::string dir = makeTempFolder("nopictures");
    EXPECT_FALSE(VideoReader::open(mediatest::writeWav(dir + "/tone.wav", 0.5)).ok());
    EXPECT_FALSE(VideoReader::open(dir + "/missing.mp4").ok());
}

namespace {

void putLittle32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(v >> (8 * i));
}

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
    const std::string good = testsupport::readFileText(mediatest::writeCounterVideo(dir + "/small.avi", spec));

    // Every picture says 20000 x 20000, past the pixel budget.
    std::string pictures = good;
    int patched = 0;
    for (size_t at = pictures.find("\xFF\xC0", 0, 2); at != std::string::npos; at = pictures.find("\xFF\xC0", at + 2, 2)) {
        putBig16(pictures, at + 5, 20000);
        putBig16(pictures, at + 7, 20000);
        ++patched;
    }
    ASSERT_EQ(patched, 3);

    // However big the stream header says the frames are as well, no such frame is ever made:
    // the file is refused, or its frames are.
    testsupport::writeFile(dir + "/pictures.avi", pictures);
    const size_t strf = pictures.find("strf");
    ASSERT_NE(strf, std::string::npos);
    putLittle32(pictures, strf + 12, 40000);
    putLittle32(pictures, strf + 16, 40000);
    testsupport::writeFile(dir + "/claimed.avi", pictures);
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
