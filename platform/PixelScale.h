#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>

// Windows draw in logical pixels; a window surface holds device pixels, as many to each logical
// pixel as the screen's device pixel ratio says (2 at 200 %, 1.5 at 150 %), times the fit of a
// screen drawn smaller than it was designed for. This is the one mapping between the two.
namespace platform {

// Device pixels per logical pixel, on each axis. Edges map by rounding, so rectangles that meet
// in logical pixels meet in device pixels; a rectangle that covers logical pixels covers at
// least one device pixel, so a one-pixel line never vanishes on a screen drawn smaller.
struct PixelScale {
    double x = 1.0;
    double y = 1.0;

    // The scale of a picture of deviceSize standing for an area of logicalSize.
    static PixelScale between(QSize logicalSize, QSize deviceSize);

    bool identity() const { return x == 1.0 && y == 1.0; }
    // The device edge a logical edge falls on.
    int deviceX(int logical) const;
    int deviceY(int logical) const;
    // The device pixels a logical rectangle covers.
    QRect deviceRect(const QRect& logical) const;
    // The device pixel at the middle of a logical pixel.
    int devicePixelX(int logical) const;
    int devicePixelY(int logical) const;
};

// A picture of device pixels carries the logical size it stands for (a window surface does);
// one that carries none stands for its own size.
void setLogicalSize(QImage& picture, QSize logical);
QSize logicalSizeOf(const QImage& picture);

// A block of 32-bit pixels in memory, rows top-down, stride in pixels.
struct PixelRows {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int64_t stride = 0;
};

enum class Sampling {
    // Between the four nearest source pixels: pictures, bars.
    Smooth,
    // The nearest source pixel: keyed pictures, whose key colour must not blend into an edge.
    Nearest
};

// Copies the rectangle from of the source onto the rectangle to of the target, resampled where
// their sizes differ: each target pixel takes the source at the same relative place, so equal
// sizes copy pixel for pixel. mirrorX / mirrorY run the source's columns / rows backwards. With
// a key, source pixels of the key's colour (fourth byte ignored) leave the target as it was.
// Target pixels outside the target block, or whose source pixel lies outside the source block,
// are left alone. The fourth byte of what is written is 0xFF (as Qt's opaque pictures keep it)
// when opaque is set, else the source's.
void resamplePixels(const PixelRows& source, const QRect& from, const PixelRows& target, const QRect& to,
                    Sampling sampling, bool mirrorX, bool mirrorY, std::optional<uint32_t> key = std::nullopt,
                    bool opaque = false);

}  // namespace platform
