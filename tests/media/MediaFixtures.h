#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/MediaTypes.h"
#include "platform/media/MediaWriter.h"

// Test media made with the media layer's own writer: sounds whose samples are known and
// videos whose frame index is written in their colour.
namespace mediatest {

// The sample at index i of every test sound (channel c of a frame): a ramp that wraps.
int16_t sampleValue(size_t frame, int channel);

// A PCM WAV of the given length.
std::string writeWav(const std::string& path, double seconds, int sampleRate = 8000, int channels = 1);

struct VideoSpec {
    platform::MediaWriterSettings::Container container = platform::MediaWriterSettings::Container::Mp4;
    platform::MediaWriterSettings::VideoCodec codec = platform::MediaWriterSettings::VideoCodec::Mpeg4;
    int frames = 30;
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    int bFrames = 2;          // MPEG-4: stored out of display order
    double soundSeconds = 0;  // a sound track of this length (8000 Hz mono) when not 0
};

// A video whose frame i is filled with the colour frameColour(i).
std::string writeCounterVideo(const std::string& path, const VideoSpec& spec = {});

// A video of copies of one picture: MJPEG in AVI, as the collection's clips are, by default.
struct StillVideo {
    platform::MediaWriterSettings::Container container = platform::MediaWriterSettings::Container::Avi;
    platform::MediaWriterSettings::VideoCodec codec = platform::MediaWriterSettings::VideoCodec::Mjpeg;
    int width = 32;
    int height = 24;
    int frames = 1;
    int quality = 3;
    int framesPerSecond = 25;
    // The shape a stored pixel shows in, and the clockwise turn a player gives the pictures (MP4).
    int aspectNumerator = 1;
    int aspectDenominator = 1;
    int turn = 0;
};

// Writes the video, pixel (x, row) of its picture being paint(x, row) (0x00RRGGBB); false when
// it could not be written (the writer's error is reported as a test failure).
bool writeStillVideo(const std::string& path, const StillVideo& spec,
                     const std::function<uint32_t(int x, int row)>& paint);

// A picture of four quarters, told apart in a frame however it was scaled or turned: red at the
// top left, green at the top right, blue at the bottom left, white at the bottom right.
uint32_t quarterColour(int x, int row, int width, int height);
// The quarters of a frame as they show, read at the middle of each: "RG/BW" for the picture as
// painted ('?' where a quarter is none of the four colours).
std::string quartersOf(const platform::VideoFrame32& frame);

// Frame i's colour: red carries the index in its top five bits, well inside each step.
uint32_t frameColour(int index);

// The index a decoded frame carries (from the mean red of its middle), or -1 when the frame
// is not one colour.
int frameIndexOf(const platform::VideoFrame32& frame);
int frameIndexOf(const platform::VideoFrame565& frame);

}  // namespace mediatest
