/*
 * Maps coordinates between logical and device pixels, keeps a picture's logical size as a text
 * entry on its QImage, and resamples a rectangle of 32-bit pixels from one row buffer into
 * another. resamplePixels builds one Tap table for the target's columns and one for its rows. It
 * then walks each target row and mixes up to four source pixels through blend, with optional
 * mirroring, bilinear or nearest sampling, a colour key and forced opacity. PixelScale::between
 * leaves an axis at its default factor when either size on it is zero or negative.
 */
#include "platform/PixelScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;
constexpr uint32_t kOpaque = 0xFF000000u;
// Blend weights in 1/256.
constexpr int kWeightBits = 8;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

int roundEdge(double value) { return int(std::lround(value)); }

// Where one target pixel along an axis takes its source: two neighbours and the weight of the
// second (0 for a nearest pick), or nothing when the source pixel lies outside the block.
struct Tap {
    int first = 0;
    int second = 0;
    uint32_t weight = 0;
    bool valid = false;
};

// Each target index is carried to its place in the source block. For example, with fromStart 0,
// fromExtent 4 and toExtent 2, t 0 gives along 1, so centre 1, sample 0.5, taps 0 and 1, and
// weight 128. When mirror is set, the position is measured back from the block's far edge.
std::vector<Tap> taps(int targetBegin, int targetEnd, int toStart, int toExtent, int fromStart, int fromExtent,
                      int sourceSize, bool mirror, Sampling sampling)
{
    std::vector<Tap> out(size_t(std::max(0, targetEnd - targetBegin)));
    const int lowest = std::max(fromStart, 0);
    const int highest = std::min(fromStart + fromExtent, sourceSize) - 1;
    const double step = double(fromExtent) / double(toExtent);
    for (int t = targetBegin; t < targetEnd; ++t) {
        // The target pixel's middle, carried to the same relative place of the source.
        const double along = (double(t - toStart) + 0.5) * step;
        const double centre = mirror ? double(fromStart + fromExtent) - along : double(fromStart) + along;
        Tap& tap = out[size_t(t - targetBegin)];
        const int nearest = int(std::floor(centre));
        // A target pixel whose centre falls outside the block or the source picture stays invalid,
        // and its target pixel is left as it was.
        if (nearest < lowest || nearest > highest)
            continue;
        tap.valid = true;
        // At step 1 the sample position is a whole pixel, so the fraction would be zero anyway.
        if (sampling == Sampling::Nearest || step == 1.0) {
            tap.first = tap.second = nearest;
            continue;
        }
        const double sample = centre - 0.5;
        const int below = int(std::floor(sample));
        const double fraction = sample - below;
        // Clamping repeats the edge pixel of the block instead of reading beyond it.
        tap.first = std::clamp(below, lowest, highest);
        tap.second = std::clamp(below + 1, lowest, highest);
        // lround can reach 256 for a fraction just under one; the cap keeps the weight within
        // kWeightOne.
        tap.weight = std::min(kWeightOne, uint32_t(std::lround(fraction * kWeightOne)));
    }
    return out;
}

// Red and blue are mixed together in the 0x00FF00FF lanes. Each product is at most 255*256, so the
// lanes never carry into each other. Alpha is taken from a alone.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight)
{
    if (weight == 0)
        return a;
    const uint32_t keep = kWeightOne - weight;
    const uint32_t rb = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> kWeightBits) & 0x00FF00FFu;
    const uint32_t g = (((a & 0x0000FF00u) * keep + (b & 0x0000FF00u) * weight) >> kWeightBits) & 0x0000FF00u;
    return rb | g | (a & 0xFF000000u);
}

}  // namespace

PixelScale PixelScale::between(QSize logicalSize, QSize deviceSize)
{
    PixelScale s;
    if (logicalSize.width() > 0 && deviceSize.width() > 0)
        s.x = double(deviceSize.width()) / double(logicalSize.width());
    if (logicalSize.height() > 0 && deviceSize.height() > 0)
        s.y = double(deviceSize.height()) / double(logicalSize.height());
    return s;
}

namespace {
constexpr char kLogicalSizeKey[] = "QuorvaneLogicalSize";
}

// An equal size removes the entry, so logicalSizeOf falls back to the picture's own size.
void setLogicalSize(QImage& picture, QSize logical)
{
    if (logical == picture.size()) {
        if (!picture.text(kLogicalSizeKey).isEmpty())
            picture.setText(kLogicalSizeKey, QString());
    } else {
        picture.setText(kLogicalSizeKey, QStringLiteral("%1 %2").arg(logical.width()).arg(logical.height()));
    }
}

QSize logicalSizeOf(const QImage& picture)
{
    const QString text = picture.text(kLogicalSizeKey);
    if (text.isEmpty())
        return picture.size();
    const QStringList parts = text.split(' ');
    bool wide = false;
    bool high = false;
    const QSize size(parts.value(0).toInt(&wide), parts.value(1).toInt(&high));
    // Text that does not parse, or that gives an empty size, also falls back to the pixel size.
    return wide && high && !size.isEmpty() ? size : picture.size();
}

// A factor of exactly 1 passes the value through, so it is never rounded.
int PixelScale::deviceX(int logical) const { return x == 1.0 ? logical : roundEdge(logical * x); }

int PixelScale::deviceY(int logical) const { return y == 1.0 ? logical : roundEdge(logical * y); }

QRect PixelScale::deviceRect(const QRect& logical) const
{
    if (identity() || logical.isEmpty())
        return logical;
    const int left = deviceX(logical.left());
    const int top = deviceY(logical.top());
    // Both edges are scaled on their own, so neighbouring rectangles share device edges, and each
    // keeps at least one device pixel. At x 1.5, left 1 and width 1 give left 2 and right 3.
    const int right = std::max(deviceX(logical.left() + logical.width()), left + 1);
    const int bottom = std::max(deviceY(logical.top() + logical.height()), top + 1);
    return QRect(left, top, right - left, bottom - top);
}

int PixelScale::devicePixelX(int logical) const
{
    // Returns the device pixel holding the logical pixel's centre: logical 1 at x 1.5 gives
    // floor(2.25), which is 2.
    return x == 1.0 ? logical : int(std::floor((logical + 0.5) * x));
}

int PixelScale::devicePixelY(int logical) const
{
    return y == 1.0 ? logical : int(std::floor((logical + 0.5) * y));
}

void resamplePixels(const PixelRows& source, const QRect& from, const PixelRows& target, const QRect& to,
                    Sampling sampling, bool mirrorX, bool mirrorY, std::optional<uint32_t> key, bool opaque)
{
    if (!source.pixels || !target.pixels || from.isEmpty() || to.isEmpty())
        return;
    // A key forces nearest sampling, so a blended colour can never partly match the key.
    if (key)
        sampling = Sampling::Nearest;
    // The target rectangle is clipped to the target picture; the Tap tables cover only the clipped
    // span.
    const int x0 = std::max(to.left(), 0);
    const int x1 = std::min(to.left() + to.width(), target.width);
    const int y0 = std::max(to.top(), 0);
    const int y1 = std::min(to.top() + to.height(), target.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    const std::vector<Tap> columns =
        taps(x0, x1, to.left(), to.width(), from.left(), from.width(), source.width, mirrorX, sampling);
    const std::vector<Tap> rows =
        taps(y0, y1, to.top(), to.height(), from.top(), from.height(), source.height, mirrorY, sampling);
    const uint32_t keyRgb = key ? (*key & kRgbMask) : 0;
    const uint32_t fourth = opaque ? kOpaque : 0;
    const bool straight = !key && !mirrorX && from.width() == to.width();

    for (int y = y0; y < y1; ++y) {
        const Tap& row = rows[size_t(y - y0)];
        if (!row.valid)
            continue;
        const uint32_t* upper = source.pixels + int64_t(row.first) * source.stride;
        const uint32_t* lower = source.pixels + int64_t(row.second) * source.stride;
        uint32_t* out = target.pixels + int64_t(y) * target.stride;
        // This copy is valid only with equal widths and no mirror, where the column taps run one
        // by one, and with no row blend, key or forced alpha to apply.
        if (straight && row.weight == 0 && !opaque) {
            // Same width, whole rows: the source's columns land one to one.
            const Tap& first = columns.front();
            const Tap& last = columns.back();
            if (first.valid && last.valid) {
                std::memmove(out + x0, upper + first.first, size_t(x1 - x0) * 4);
                continue;
            }
        }
        for (int x = x0; x < x1; ++x) {
            const Tap& column = columns[size_t(x - x0)];
            if (!column.valid)
                continue;
            uint32_t value = blend(upper[column.first], upper[column.second], column.weight);
            if (row.weight != 0)
                value = blend(value, blend(lower[column.first], lower[column.second], column.weight), row.weight);
            // Only RGB is compared against the key; pixels that match leave the target unchanged.
            if (key && ((value ^ keyRgb) & kRgbMask) == 0)
                continue;
            out[x] = opaque ? ((value & kRgbMask) | fourth) : value;
        }
    }
}

}  // namespace platform
