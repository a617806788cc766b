/*
 * Copies pictures onto, and fills rectangles of, a window surface addressed in logical pixels.
 * Each function compares the surface's logical size with its pixel size. When they agree it writes
 * pixels directly with its own clipping. When they differ, the rectangles are scaled to device
 * pixels and copies go through platform::resamplePixels with smooth sampling. Directly written
 * pixels get an opaque top byte.
 */
#include "shows/SurfacePixels.h"

#include <QImage>

#include <algorithm>
#include <cstring>

#include "imaging/Img32.h"
#include "platform/PixelScale.h"

using platform::Point;
using platform::Rect;

namespace shows {

namespace {

// ORed into each directly written pixel, so the surface's fourth byte is opaque whatever the
// picture held.
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

void copyToSurface(QImage& surface, const Img32& picture, const Rect& from, Point to)
{
    if (!picture.hasPixels())
        return;
    const platform::PixelScale scale = platform::PixelScale::between(platform::logicalSizeOf(surface), surface.size());
    if (!scale.identity()) {
        // A surface of device pixels: the picture's logical pixels enlarged onto theirs.
        const Rect source = from.intersected({0, 0, picture.width(), picture.height()});
        if (source.isEmpty())
            return;
        const platform::PixelRows rows{const_cast<uint32_t*>(picture.pixels()), picture.width(), picture.height(),
                                       picture.width()};
        const platform::PixelRows target{reinterpret_cast<uint32_t*>(surface.bits()), surface.width(), surface.height(),
                                         surface.bytesPerLine() / 4};
        // The destination corner moves by what clipping cut from the source's top-left: a from
        // starting at (-3, -2) and drawn at (10, 10) copies picture pixel (0, 0) to (13, 12).
        const QRect at(to.x + (source.left - from.left), to.y + (source.top - from.top), source.width(),
                       source.height());
        platform::resamplePixels(rows, QRect(source.left, source.top, source.width(), source.height()), target,
                                 scale.deviceRect(at), platform::Sampling::Smooth, false, false, std::nullopt, true);
        return;
    }
    // Clip the source to the picture, then the target to the surface, moving both together.
    Rect source = from.intersected({0, 0, picture.width(), picture.height()});
    Point target{to.x + (source.left - from.left), to.y + (source.top - from.top)};
    // Example: target x of -5, surface 100 wide, source 0 to 40: dx = 5 moves the source to start
    // at 5 and the target to 0, the right edge stays min(40, 5 + 100) = 40, and 35 columns are
    // copied.
    const int dx = std::max(0, -target.x);
    const int dy = std::max(0, -target.y);
    source.left += dx;
    source.top += dy;
    target.x += dx;
    target.y += dy;
    // A target beyond the surface's right or bottom edge brings right or bottom below left or top,
    // which leaves the source empty.
    source.right = std::min(source.right, source.left + (surface.width() - target.x));
    source.bottom = std::min(source.bottom, source.top + (surface.height() - target.y));
    if (source.isEmpty())
        return;
    for (int r = source.top; r < source.bottom; ++r) {
        const uint32_t* in = picture.row(r) + source.left;
        auto* out = reinterpret_cast<uint32_t*>(surface.scanLine(target.y + (r - source.top))) + target.x;
        for (int x = 0; x < source.width(); ++x)
            out[x] = in[x] | kOpaque;
    }
}

void copyAreaToSurface(QImage& surface, const Img32& picture, const Rect& area, const Rect& from, Point to)
{
    if (!picture.hasPixels())
        return;
    // A picture of exactly the area's logical size carries no extra device pixels, so the direct
    // path of copyToSurface applies.
    if (picture.width() == area.width() && picture.height() == area.height()) {
        copyToSurface(surface, picture, from, to);
        return;
    }
    const platform::PixelScale scale = platform::PixelScale::between(platform::logicalSizeOf(surface), surface.size());
    const QRect device = scale.deviceRect(QRect(area.left, area.top, area.width(), area.height()));
    // The part to copy is made relative to the area's device corner, because the picture's pixel
    // (0, 0) is that corner.
    const QRect source = scale.deviceRect(QRect(area.left + from.left, area.top + from.top, from.width(), from.height()))
                             .translated(-device.topLeft());
    const QRect target = scale.deviceRect(QRect(to.x, to.y, from.width(), from.height()));
    const platform::PixelRows rows{const_cast<uint32_t*>(picture.pixels()), picture.width(), picture.height(),
                                   picture.width()};
    const platform::PixelRows pixels{reinterpret_cast<uint32_t*>(surface.bits()), surface.width(), surface.height(),
                                     surface.bytesPerLine() / 4};
    platform::resamplePixels(rows, source, pixels, target, platform::Sampling::Smooth, false, false, std::nullopt, true);
}

void fillSurface(QImage& surface, const Rect& rect, uint32_t pixel)
{
    const QSize logical = platform::logicalSizeOf(surface);
    Rect r = rect.intersected({0, 0, logical.width(), logical.height()});
    if (r.isEmpty())
        return;
    if (logical != surface.size()) {
        const QRect device = platform::PixelScale::between(logical, surface.size())
                                 .deviceRect(QRect(r.left, r.top, r.width(), r.height()))
                                 .intersected(surface.rect());
        r = Rect{device.left(), device.top(), device.left() + device.width(), device.top() + device.height()};
    }
    // The caller's top byte is replaced with opaque: 0x12345678 is written as 0xFF345678.
    const uint32_t value = (pixel & 0x00FFFFFFu) | kOpaque;
    for (int y = r.top; y < r.bottom; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(surface.scanLine(y));
        std::fill(out + r.left, out + r.right, value);
    }
}

}  // namespace shows
