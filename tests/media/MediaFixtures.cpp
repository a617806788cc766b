#include "MediaFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/AudioPlayer.h"

namespace mediatest {

using platform::MediaWriter;
using platform::MediaWriterSettings;

int16_t sampleValue(size_t frame, int channel) { return int16_t(int(frame % 2000) * 16 - 16000 + channel * 7); }

std::string writeWav(const std::string& path, double seconds, int sampleRate, int channels)
{
    MediaWriterSettings settings;
    settings.container = MediaWriterSettings::Container::Wav;
    settings.sampleRate = sampleRate;
    settings.channels = channels;
    auto writer = MediaWriter::create(path, settings);
    EXPECT_TRUE(writer.ok()) << (writer.ok() ? "" : writer.error());
    if (!writer)
        return path;
    const auto frames = size_t(seconds * sampleRate + 0.5);
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * size_t(channels) + size_t(c)] = sampleValue(i, c);
    EXPECT_TRUE((*writer)->writeAudio(samples).ok());
    EXPECT_TRUE((*writer)->finish().ok());
    return path;
}

bool writeStillVideo(const std::string& path, const StillVideo& spec,
                     const std::function<uint32_t(int x, int row)>& paint)
{
    MediaWriterSettings settings;
    settings.container = spec.container;
    settings.videoCodec = spec.codec;
    settings.width = spec.width;
    settings.height = spec.height;
    settings.frameRate = {spec.framesPerSecond, 1};
    settings.quality = spec.quality;
    settings.sampleAspect = {spec.aspectNumerator, spec.aspectDenominator};
    settings.turn = spec.turn;
    auto writer = MediaWriter::create(path, settings);
    EXPECT_TRUE(writer.ok()) << (writer.ok() ? "" : writer.error());
    if (!writer)
        return false;
    platform::VideoFrame32 frame;
    frame.width = frame.stride = spec.width;
    frame.height = spec.height;
    frame.pixels.resize(size_t(spec.width) * size_t(spec.height));
    for (int row = 0; row < spec.height; ++row)
        for (int x = 0; x < spec.width; ++x)
            frame.pixels[size_t(row) * size_t(spec.width) + size_t(x)] = paint(x, row);
    for (int i = 0; i < spec.frames; ++i)
        if (!(*writer)->writeVideo(frame).ok())
            return false;
    return (*writer)->finish().ok();
}

uint32_t quarterColour(int x, int row, int width, int height)
{
    const bool right = x >= width / 2;
    const bool bottom = row >= height / 2;
    if (!bottom)
        return right ? 0x00FF00u : 0xFF0000u;
    return right ? 0xFFFFFFu : 0x0000FFu;
}

std::string quartersOf(const platform::VideoFrame32& frame)
{
    const auto name = [&](int x, int y) {
        const uint32_t p = frame.pixel(x, y);
        const int r = int(p >> 16 & 0xFF);
        const int g = int(p >> 8 & 0xFF);
        const int b = int(p & 0xFF);
        const auto high = [](int c) { return c > 180; };
        const auto low = [](int c) { return c < 80; };
        if (high(r) && high(g) && high(b))
            return 'W';
        if (high(r) && low(g) && low(b))
            return 'R';
        if (low(r) && high(g) && low(b))
            return 'G';
        if (low(r) && low(g) && high(b))
            return 'B';
        return '?';
    };
    const int left = frame.width / 4;
    const int right = frame.width * 3 / 4;
    const int top = frame.height / 4;
    const int bottom = frame.height * 3 / 4;
    return std::string{name(left, top), name(right, top), '/', name(left, bottom), name(right, bottom)};
}

uint32_t frameColour(int index) { return uint32_t(index * 8 + 4) << 16 | uint32_t(255 - index * 8) << 8 | 0x60u; }

std::string writeCounterVideo(const std::string& path, const VideoSpec& spec)
{
    MediaWriterSettings settings;
    settings.container = spec.container;
    settings.videoCodec = spec.codec;
    settings.width = spec.width;
    settings.height = spec.height;
    settings.frameRate = {spec.framesPerSecond, 1};
    settings.quality = 2;
    settings.keyInterval = 10;
    settings.bFrames = spec.bFrames;
    if (spec.soundSeconds > 0)
        settings.sampleRate = 8000;
    auto writer = MediaWriter::create(path, settings);
    EXPECT_TRUE(writer.ok()) << (writer.ok() ? "" : writer.error());
    if (!writer)
        return path;
    platform::VideoFrame32 frame;
    frame.width = spec.width;
    frame.height = spec.height;
    frame.stride = spec.width;
    for (int i = 0; i < spec.frames; ++i) {
        frame.pixels.assign(size_t(spec.width) * size_t(spec.height), frameColour(i));
        EXPECT_TRUE((*writer)->writeVideo(frame).ok()) << "frame " << i;
    }
    if (spec.soundSeconds > 0) {
        std::vector<int16_t> samples(size_t(spec.soundSeconds * 8000 + 0.5));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = sampleValue(i, 0);
        EXPECT_TRUE((*writer)->writeAudio(samples).ok());
    }
    EXPECT_TRUE((*writer)->finish().ok());
    return path;
}

namespace {

// The mean of one colour channel over the middle half of a frame, and whether the middle is
// one colour (every pixel within a few steps of the mean).
template <typename Frame, typename Channel>
int meanOfMiddle(const Frame& frame, Channel channel)
{
    if (frame.empty())
        return -1;
    int64_t sum = 0;
    int64_t count = 0;
    for (int y = frame.height / 4; y < frame.height * 3 / 4; ++y)
        for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x, ++count)
            sum += channel(frame.pixel(x, y));
    const int mean = int(sum / count);
    for (int y = frame.height / 4; y < frame.height * 3 / 4; ++y)
        for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x)
            if (std::abs(channel(frame.pixel(x, y)) - mean) > 3)
                return -1;
    return mean;
}

}  // namespace

int frameIndexOf(const platform::VideoFrame32& frame)
{
    const int red = meanOfMiddle(frame, [](uint32_t p) { return int(p >> 16 & 0xFF); });
    return red < 0 ? -1 : red / 8;
}

int frameIndexOf(const platform::VideoFrame565& frame)
{
    // Five bits of red: exactly the index.
    return meanOfMiddle(frame, [](uint16_t p) { return int(p >> 11); });
}

}  // namespace mediatest

namespace {

// Every test here runs the music on the clock, as it does on a machine without sound.
class WithoutAudioDevice : public testing::Environment {
    void SetUp() override { platform::AudioPlayer::setDeviceAllowed(false); }
};

const testing::Environment* const g_withoutAudioDevice = testing::AddGlobalTestEnvironment(new WithoutAudioDevice);

}  // namespace
