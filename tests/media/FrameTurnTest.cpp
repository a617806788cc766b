// Turned videos: every pixel lands where the plain formula of its turn puts it, at every size
// (the vector path's blocks and its edges, strips and their remainder, frames large enough to be
// written past the cache), and a phone's upright video converts into exactly the pixels of its
// pictures turned, its first picture in strips and the next with its planes turned first.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MediaFixtures.h"
#include "TestEnv.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/VideoReader.h"

using platform::FourthByte;
using platform::FrameConverter;
using platform::MediaWriterSettings;
using platform::VideoFrame;
using platform::VideoFrame32;
using platform::VideoFrame565;
using platform::VideoReader;

namespace {

constexpr int kTurns[] = {0, 90, 180, 270};

// The upright pixel that shows at (x, y) of a frame turned clockwise by `turn` degrees, the
// upright picture being width x height.
template <typename Pixel>
Pixel plainTurned(const VideoFrame<Pixel>& upright, int turn, int x, int y)
{
    const int w = upright.width;
    const int h = upright.height;
    switch (turn) {
    case 90: return upright.pixel(y, h - 1 - x);
    case 180: return upright.pixel(w - 1 - x, h - 1 - y);
    case 270: return upright.pixel(w - 1 - y, x);
    default: return upright.pixel(x, y);
    }
}

// Pixels that differ from one another in every place: no two rows, columns or mirror images of
// the picture are alike, and the fourth byte is used too (a turn leaves it as it is).
uint32_t noise(int x, int y)
{
    uint32_t v = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    return v ^ (v >> 12);
}

template <typename Pixel>
VideoFrame<Pixel> noisePicture(int width, int height, int padding)
{
    VideoFrame<Pixel> picture;
    picture.width = width;
    picture.height = height;
    picture.stride = width + padding;
    picture.pixels.assign(size_t(picture.stride) * size_t(height), Pixel(0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels[size_t(y) * size_t(picture.stride) + size_t(x)] = Pixel(noise(x, y));
    return picture;
}

// The first pixel of the frame that is not where the formula puts it, as text; "" when all are.
template <typename Pixel>
std::string firstMisplaced(const VideoFrame<Pixel>& upright, int turn, const VideoFrame<Pixel>& frame)
{
    const bool quarter = turn == 90 || turn == 270;
    const int width = quarter ? upright.height : upright.width;
    const int height = quarter ? upright.width : upright.height;
    if (frame.width != width || frame.height != height || frame.stride < width
        || frame.pixels.size() < size_t(frame.stride) * size_t(height - 1) + size_t(width))
        return "a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (frame.pixel(x, y) != plainTurned(upright, turn, x, y))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y);
    return {};
}

}  // namespace

TEST(FrameTurn, EveryPixelLandsWhereTheFormulaPutsItAtEverySize)
{
    struct Size {
        const char* name;
        int width;
        int height;
    };
    constexpr Size kSizes[] = {
        {"one pixel", 1, 1},
        {"one row", 9, 1},
        {"one column", 1, 9},
        {"smaller than a block", 3, 2},
        {"a pixel short of a block each way", 7, 7},
        {"one block", 8, 8},
        {"a block and a column", 9, 8},
        {"a block and a row", 8, 9},
        {"odd both ways, more than a strip high", 37, 23},
        {"a strip and a few rows", 66, 19},
        {"many strips, odd", 131, 97},
        // Frames of 4 MB and more go past the cache: one where the turned rows start on 16 bytes
        // and one where a quarter turn clockwise cannot start them there.
        {"large", 1280, 1024},
        {"large and odd", 1283, 1021},
    };
    for (const Size& size : kSizes) {
        for (const int padding : {0, 3}) {
            const auto wide = noisePicture<uint32_t>(size.width, size.height, padding);
            const auto narrow = noisePicture<uint16_t>(size.width, size.height, padding);
            for (const int turn : kTurns) {
                SCOPED_TRACE(std::string(size.name) + ", turned " + std::to_string(turn) + ", padding "
                             + std::to_string(padding));
                VideoFrame32 turned32;
                FrameConverter::turnFrame(wide, turn, turned32);
                EXPECT_EQ(firstMisplaced(wide, turn, turned32), "") << "32-bit";
                VideoFrame565 turned565;
                FrameConverter::turnFrame(narrow, turn, turned565);
                EXPECT_EQ(firstMisplaced(narrow, turn, turned565), "") << "5-6-5";
            }
        }
    }
}

// A frame that held another picture before (the frames a player recycles) comes out the same.
TEST(FrameTurn, AFrameReusedAtAnotherSizeHoldsOnlyTheNewPicture)
{
    const auto first = noisePicture<uint32_t>(40, 30, 0);
    const auto second = noisePicture<uint32_t>(23, 50, 1);
    VideoFrame32 frame;
    FrameConverter::turnFrame(first, 90, frame);
    FrameConverter::turnFrame(second, 270, frame);
    EXPECT_EQ(firstMisplaced(second, 270, frame), "");
}

namespace {

// The same pictures stored twice, upright and with a turn in the display matrix: the decoded
// pictures are the same, so the turned file's frames are exactly the upright one's turned.
struct StoredTwice {
    std::string upright;
    std::string turned;
};

StoredTwice storeTwice(const std::string& dir, const std::string& name, MediaWriterSettings::VideoCodec codec,
                       int width, int height, int turn)
{
    mediatest::StillVideo spec{.container = MediaWriterSettings::Container::Mp4,
                               .codec = codec,
                               .width = width,
                               .height = height,
                               .frames = 2,
                               .quality = 2,
                               .framesPerSecond = 10};
    // Smooth enough to code in few bytes, uneven enough that any misplaced pixel shows.
    const auto paint = [](int x, int row) {
        return uint32_t(x * 5 % 256) << 16 | uint32_t(row * 3 % 256) << 8 | (noise(x / 8, row / 8) & 0xFF);
    };
    StoredTwice files{dir + "/" + name + "-upright.mp4", dir + "/" + name + "-" + std::to_string(turn) + ".mp4"};
    EXPECT_TRUE(mediatest::writeStillVideo(files.upright, spec, paint));
    spec.turn = turn;
    EXPECT_TRUE(mediatest::writeStillVideo(files.turned, spec, paint));
    return files;
}

template <typename Pixel>
std::string turnedAsStored(const StoredTwice& files, int turn, FourthByte fourthByte)
{
    auto upright = VideoReader::open(files.upright, VideoReader::Options{.threads = 1, .fourthByte = fourthByte});
    auto turned = VideoReader::open(files.turned, VideoReader::Options{.threads = 1, .fourthByte = fourthByte});
    if (!upright || !turned)
        return "cannot open: " + (upright ? turned.error() : upright.error());
    if ((*turned)->turn() != turn)
        return "read as turned " + std::to_string((*turned)->turn());
    std::string misplaced;
    // The second frame too: the converter keeps its scaler (and its way of converting) from the first.
    for (int i = 0; i < 2 && misplaced.empty(); ++i) {
        VideoFrame<Pixel> plain;
        VideoFrame<Pixel> frame;
        auto gotPlain = (*upright)->next(plain);
        auto got = (*turned)->next(frame);
        if (!gotPlain || !*gotPlain || !got || !*got)
            return "no frame " + std::to_string(i);
        misplaced = firstMisplaced(plain, turn, frame);
    }
    return misplaced;
}

}  // namespace

TEST(FrameTurn, AnUprightPhoneVideoIsExactlyItsPicturesTurned)
{
    using Codec = MediaWriterSettings::VideoCodec;
    struct Case {
        const char* name;
        Codec codec;
        int width;
        int height;
    };
    constexpr Case kCases[] = {
        // Odd heights: the scaler filters across rows there and the pictures convert whole.
        {"odd", Codec::Mpeg4, 37, 23},
        // In strips, then planes turned: strips and bands with a remainder, a width the vector
        // paths do not fill.
        {"strips", Codec::Mpeg4, 70, 46},
        {"full range", Codec::Mjpeg, 70, 46},
        // Large enough to be written past the cache.
        {"large", Codec::Mpeg4, 1440, 816},
    };
    const std::string dir = testsupport::makeTempFolder("turned");
    for (const Case& c : kCases) {
        for (const int turn : {90, 180, 270}) {
            SCOPED_TRACE(std::string(c.name) + ", turned " + std::to_string(turn));
            const StoredTwice files = storeTwice(dir, c.name, c.codec, c.width, c.height, turn);
            EXPECT_EQ(turnedAsStored<uint32_t>(files, turn, FourthByte::Zero), "") << "32-bit, fourth byte 0";
            EXPECT_EQ(turnedAsStored<uint32_t>(files, turn, FourthByte::Opaque), "") << "32-bit, opaque";
            EXPECT_EQ(turnedAsStored<uint16_t>(files, turn, FourthByte::Zero), "") << "5-6-5";
        }
    }
}
