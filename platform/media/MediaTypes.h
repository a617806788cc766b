#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/PictureLimits.h"

namespace platform {

// Decoded frames are capped before anything of their size is allocated: at most
// kMaxPictureSide pixels a side and this many pixels in all (a 8192 x 8192 frame): a quarter of
// the picture budget, since a decoder holds several frames at once.
constexpr int64_t kMaxFramePixels = kPictureBudget / 4;

// True when a width x height picture may be decoded.
constexpr bool frameSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide
        && int64_t(width) * height <= kMaxFramePixels;
}

// What the fourth byte of a 32-bit frame holds: 0, as in an Img32, or 0xFF, as in a window's
// surface (Qt's RGB32). Frames bound for the screen come in the surface's words, so showing
// one is a plain copy; the scaler writes 0xFF there, and zeroing it costs a pass of its own.
enum class FourthByte { Zero, Opaque };

// A decoded video frame: rows top first, pixel (x, y) at pixels[y * stride + x]. The 32-bit
// form holds 0x00RRGGBB words (0xFFRRGGBB where the reader was asked for opaque ones); the
// 16-bit form holds 5-6-5 words (red in the top five bits). Rows may be padded: stride is at
// least width.
template <typename Pixel>
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels per row, padding included
    std::vector<Pixel> pixels;
    double seconds = 0.0;  // when the frame shows, from the start of the file

    bool empty() const { return width <= 0 || height <= 0; }
    Pixel pixel(int x, int y) const { return pixels[size_t(y) * size_t(stride) + size_t(x)]; }
    Pixel* row(int y) { return pixels.data() + size_t(y) * size_t(stride); }
    const Pixel* row(int y) const { return pixels.data() + size_t(y) * size_t(stride); }
};

using VideoFrame32 = VideoFrame<uint32_t>;
using VideoFrame565 = VideoFrame<uint16_t>;

// The size and turn frames are made in: width x height as shown, after the stored picture was
// turned clockwise by `turn` degrees (0, 90, 180 or 270). 0 x 0 stands for the picture's own
// size (turned).
struct FrameShape {
    int width = 0;
    int height = 0;
    int turn = 0;

    bool operator==(const FrameShape&) const = default;
};

// The largest width x height of the shape that fits inside the box, keeping the shape and never
// larger than the shape itself; never empty. A box of no size leaves the size as it is.
struct FrameSize {
    int width = 0;
    int height = 0;

    bool operator==(const FrameSize&) const = default;
};
constexpr FrameSize shrunkToFit(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0 || (width <= boxWidth && height <= boxHeight))
        return {width, height};
    // The side that meets the box first decides; the other keeps the shape, rounded.
    if (int64_t(width) * boxHeight >= int64_t(height) * boxWidth) {
        const int64_t shownHeight = (int64_t(height) * boxWidth * 2 + width) / (int64_t(width) * 2);
        return {boxWidth, int(shownHeight < 1 ? 1 : shownHeight)};
    }
    const int64_t shownWidth = (int64_t(width) * boxHeight * 2 + height) / (int64_t(height) * 2);
    return {int(shownWidth < 1 ? 1 : shownWidth), boxHeight};
}

// Frames per second as a fraction (30000/1001 for NTSC video).
struct FrameRate {
    int numerator = 0;
    int denominator = 1;

    bool valid() const { return numerator > 0 && denominator > 0; }
    double perSecond() const { return valid() ? double(numerator) / denominator : 0.0; }
};

}  // namespace platform
