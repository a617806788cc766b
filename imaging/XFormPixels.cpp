// What each edit does to the pixels. Every operation works in place on the full picture (top
// row first); point operations go through per-channel tables built from the exact formula, so a
// table and a per-pixel evaluation give the same result.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imaging/ImgSAT32.h"
#include "imaging/LuminanceTables.h"
#include "imaging/XForm.h"
#include "platform/Parallel.h"

namespace {

using Table = std::array<uint8_t, 256>;

// Work is shared among cores in pieces of at least this many pixels.
constexpr int64_t kPixelsPerChunk = 256 * 1024;

// f(pixel) for every pixel, in place, on all cores.
template <typename F>
void forEachPixel(Img32& image, F f)
{
    uint32_t* p = image.pixels();
    if (!p)
        return;
    platform::parallelFor(image.pixelCount(), kPixelsPerChunk, [p, &f](int64_t first, int64_t last) {
        for (int64_t k = first; k < last; ++k)
            p[k] = f(p[k]);
    });
}

// Three histograms (or one, as key returns) counted in parallel pieces and added up.
template <size_t Channels, typename Key>
std::array<std::array<uint64_t, 256>, Channels> histograms(const Img32& image, Key key)
{
    const uint32_t* p = image.pixels();
    const int64_t n = image.pixelCount();
    const int pieces = platform::parallelChunks(n, kPixelsPerChunk);
    std::vector<std::array<std::array<uint64_t, 256>, Channels>> partial(static_cast<size_t>(pieces));
    platform::parallelFor(pieces, 1, [&](int64_t first, int64_t last) {
        for (int64_t piece = first; piece < last; ++piece) {
            auto& h = partial[size_t(piece)];
            const int64_t begin = n * piece / pieces;
            const int64_t end = n * (piece + 1) / pieces;
            for (int64_t k = begin; k < end; ++k) {
                const std::array<uint32_t, Channels> values = key(p[k]);
                for (size_t c = 0; c < Channels; ++c)
                    ++h[c][values[c]];
            }
        }
    });
    std::array<std::array<uint64_t, 256>, Channels> sum{};
    for (const auto& h : partial)
        for (size_t c = 0; c < Channels; ++c)
            for (size_t v = 0; v < 256; ++v)
                sum[c][v] += h[c][v];
    return sum;
}

constexpr uint8_t clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

constexpr uint32_t blueOf(uint32_t p) { return p & 0xFF; }
constexpr uint32_t greenOf(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t redOf(uint32_t p) { return (p >> 16) & 0xFF; }

// Every pixel through one table per channel; the fourth byte becomes 0.
void applyTables(Img32& image, const Table& b, const Table& g, const Table& r)
{
    forEachPixel(image, [&](uint32_t v) {
        return uint32_t(b[blueOf(v)]) | uint32_t(g[greenOf(v)]) << 8 | uint32_t(r[redOf(v)]) << 16;
    });
}

void applyTable(Img32& image, const Table& t) { applyTables(image, t, t, t); }

// The running count of values up to v, scaled by 255 / N in single precision and truncated:
// the equalisation shared by the histogram edits.
Table equalisation(const std::array<uint64_t, 256>& histogram, int64_t n)
{
    // 255 / N rounded once to single precision (N converts exactly below 2^24).
    const float s = n < (int64_t(1) << 24) ? 255.0f / float(n) : float(255.0 / double(n));
    Table map{};
    uint64_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += histogram[size_t(v)];
        map[size_t(v)] = clamp255(int(double(running) * double(s)));
    }
    return map;
}

// For each value, the index of the nearest target entry (the lowest on a tie).
constexpr Table nearestTargetIndex()
{
    Table m{};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int f = 0; f < 256; ++f) {
            const int d = v > imaging::kLuminanceTarget[size_t(f)] ? v - imaging::kLuminanceTarget[size_t(f)]
                                                                   : imaging::kLuminanceTarget[size_t(f)] - v;
            if (d < bestDistance) {
                bestDistance = d;
                best = f;
            }
        }
        m[size_t(v)] = uint8_t(best);
    }
    return m;
}

constexpr Table kNearestTarget = nearestTargetIndex();

// Luminance with red counted twice, as the automatic correction and the red-eye test take it.
constexpr uint32_t luminance(uint32_t p) { return (blueOf(p) + 2 * redOf(p) + greenOf(p)) >> 2; }

// Recomputes every inner pixel per channel from the 3 x 3 block of the original picture, as
// newChannel(centre, sum of the 8 neighbours). Border pixels and the fourth byte stay. The two
// rows already rewritten are kept as copies, so the original is read throughout.
template <typename Op>
void neighbourhood(Img32& image, Op newChannel)
{
    const int w = image.width();
    const int h = image.height();
    if (!image.hasPixels() || w < 3 || h < 3)
        return;
    // Bands of inner rows run side by side; the original rows at their seams are kept first,
    // since a neighbouring band may rewrite them before they are read.
    const int inner = h - 2;
    const int bands = platform::parallelChunks(inner, std::max<int64_t>(1, kPixelsPerChunk / w));
    auto bandStart = [inner, bands](int b) { return 1 + int(int64_t(inner) * b / bands); };
    std::vector<std::vector<uint32_t>> seamAbove(static_cast<size_t>(bands));
    std::vector<std::vector<uint32_t>> seamBelow(static_cast<size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        const uint32_t* above = image.row(bandStart(b) - 1);
        const uint32_t* below = image.row(bandStart(b + 1));
        seamAbove[size_t(b)].assign(above, above + w);
        seamBelow[size_t(b)].assign(below, below + w);
    }
    platform::parallelFor(bands, 1, [&](int64_t firstBand, int64_t lastBand) {
        // Locals only in the loop: a pixel store could otherwise alias the width it reads.
        const int width = image.width();
        for (int b = int(firstBand); b < int(lastBand); ++b) {
            std::vector<uint32_t> above = seamAbove[size_t(b)];
            std::vector<uint32_t> centre(static_cast<size_t>(width));
            const int last = bandStart(b + 1) - 1;
            for (int y = bandStart(b); y <= last; ++y) {
                std::memcpy(centre.data(), image.row(y), size_t(width) * 4);
                const uint32_t* below = y == last ? seamBelow[size_t(b)].data() : image.row(y + 1);
                uint32_t* out = image.row(y);
                for (int x = 1; x < width - 1; ++x) {
                    // Blue and red in the low halves of two 16-bit lanes, green alone: eight bytes
                    // sum to at most 2040, so the lanes never carry into each other.
                    const uint32_t n[8] = {above[size_t(x - 1)], above[size_t(x)],  above[size_t(x + 1)],
                                           centre[size_t(x - 1)], centre[size_t(x + 1)], below[x - 1],
                                           below[x],              below[x + 1]};
                    uint32_t redBlue = 0, green = 0;
                    for (uint32_t v : n) {
                        redBlue += v & 0x00FF00FF;
                        green += (v >> 8) & 0xFF;
                    }
                    const uint32_t c = centre[size_t(x)];
                    const int nb = newChannel(int(blueOf(c)), int(redBlue & 0xFFFF));
                    const int ng = newChannel(int(greenOf(c)), int(green));
                    const int nr = newChannel(int(redOf(c)), int(redBlue >> 16));
                    out[x] = (c & 0xFF000000) | uint32_t(nb) | uint32_t(ng) << 8 | uint32_t(nr) << 16;
                }
                above.swap(centre);
            }
        }
    });
}

}  // namespace

void CXFormBrightness::Apply(Img32& image)
{
    delta = std::clamp(delta, -255, 255);
    if (!image.hasPixels())
        return;
    Table t{};
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = clamp255(v + delta);
    applyTable(image, t);
}

void CXFormContrast::Apply(Img32& image)
{
    contrast = std::clamp(contrast, -255, 255);
    if (!image.hasPixels())
        return;
    // Single precision throughout, one rounding per operation (no fused multiply-add).
    const float f = float(contrast + 255);
    const float half = f * 0.5f;
    const float offset = (half + 128.0f) - f;
    const float gain = f / 255.0f;
    Table t{};
    for (int v = 0; v < 256; ++v) {
        const float scaled = gain * float(v);
        const float sum = offset + scaled;
        t[size_t(v)] = clamp255(int(sum));
    }
    applyTable(image, t);
}

void CXFormDesaturate::Apply(Img32& image)
{
    forEachPixel(image, [](uint32_t v) { return (blueOf(v) + greenOf(v) + redOf(v)) / 3 * 0x010101; });
}

void CXFormSepia::Apply(Img32& image)
{
    std::array<uint32_t, 256> tone{};
    for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t b = c >= 30 ? c - 30 : 0;
        const uint32_t g = c > 247 ? 255 : c + 8;
        const uint32_t r = c > 227 ? 255 : c + 28;
        tone[c] = b | g << 8 | r << 16;
    }
    forEachPixel(image, [&tone](uint32_t v) { return tone[(greenOf(v) + 2 * redOf(v) + blueOf(v)) >> 2]; });
}

void CXFormSharpen::Apply(Img32& image)
{
    neighbourhood(image, [](int c, int s8) { return int(clamp255(2 * c - (s8 >> 3))); });
}

void CXFormBritContr::Apply(Img32& image)
{
    neighbourhood(image, [](int c, int s8) { return int(clamp255(2 * c - (s8 >> 4))); });
}

void CXFormDespeckle::Apply(Img32& image)
{
    neighbourhood(image, [](int c, int s8) {
        const int m = s8 >> 3;
        return (c > m ? c - m : m - c) > 20 ? m : c;
    });
}

void CXFormHistEq::Apply(Img32& image)
{
    const int64_t n = image.pixelCount();
    if (!image.hasPixels() || n <= 0)
        return;
    const auto h = histograms<3>(image, [](uint32_t v) { return std::array<uint32_t, 3>{blueOf(v), greenOf(v), redOf(v)}; });
    applyTables(image, equalisation(h[0], n), equalisation(h[1], n), equalisation(h[2], n));
}

void CXFormHistAdjust::Apply(Img32& image)
{
    const int64_t n = image.pixelCount();
    if (!image.hasPixels() || n <= 0)
        return;
    const auto h = histograms<1>(image, [](uint32_t v) { return std::array<uint32_t, 1>{luminance(v)}; });
    const Table equalised = equalisation(h[0], n);

    // One eighth of each luminance's way to its target, rounded down (arithmetic shift).
    std::array<int, 256> shift{};
    for (int y = 0; y < 256; ++y)
        shift[size_t(y)] = (int(kNearestTarget[equalised[size_t(y)]]) - y) >> 3;

    forEachPixel(image, [&shift](uint32_t v) {
        const int d = shift[luminance(v)];
        return (v & 0xFF000000) | clamp255(int(blueOf(v)) + d) | uint32_t(clamp255(int(greenOf(v)) + d)) << 8 |
               uint32_t(clamp255(int(redOf(v)) + d)) << 16;
    });
}

void CXFormRedEye::Apply(Img32& image)
{
    constexpr int kRadius = 25;
    const int w = image.width();
    const int h = image.height();
    if (!image.hasPixels())
        return;
    // A point whose disc cannot touch the picture (a damaged record) changes nothing.
    const int64_t px = point.x;
    const int64_t py = point.y;
    if (px < -kRadius || py < -kRadius || px > int64_t(w) + kRadius || py > int64_t(h) + kRadius)
        return;
    const int rowFirst = int(std::max<int64_t>(py - kRadius, 0));
    const int rowLast = int(std::min<int64_t>(py + kRadius - 1, h - 1));
    const int colFirst = int(std::max<int64_t>(px - kRadius, 0));
    const int colLast = int(std::min<int64_t>(px + kRadius - 1, w - 1));
    for (int row = rowFirst; row <= rowLast; ++row) {
        uint32_t* line = image.row(row);
        for (int col = colFirst; col <= colLast; ++col) {
            const int64_t dx = px - col;
            const int64_t dy = py - row;
            if (dx * dx + dy * dy >= kRadius * kRadius)
                continue;
            const uint32_t v = line[col];
            const int b = int(blueOf(v)), g = int(greenOf(v)), r = int(redOf(v));
            const float ratio = float(r * r) / float(b * b + g * g + 1);
            if (ratio < 1.6f)
                continue;
            line[col] = uint32_t(imaging::kRedEyeGrey[luminance(v)]) * 0x010101;
        }
    }
}

void CXFormMirror::Apply(Img32& image)
{
    const int w = image.width();
    const int h = image.height();
    if (!image.hasPixels())
        return;
    Img32 mirrored;
    if (!mirrored.Create(w, h))
        return;
    for (int r = 0; r < h; ++r)
        std::reverse_copy(image.row(r), image.row(r) + w, mirrored.row(r));
    image.replaceWith(std::move(mirrored));
}

void CXFormRotateCCW::Apply(Img32& image) { image.RotateBy(degrees); }

void CXFormRotate::Apply(Img32& image)
{
    if (!image.hasPixels())
        return;
    ImgSAT32 table;
    Img32 turned;
    if (!table.Build(image) || !turned.Create(image.width(), image.height()))
        return;
    table.DrawTransformed(turned, angle);
    image.replaceWith(std::move(turned));
}

void CXFormZoomWindow::Apply(Img32& image)
{
    // A window reaching the right or bottom edge leaves the picture as it is, as stored edits
    // have always shown it; an empty one would show nothing.
    if (!image.hasPixels() || rect.left < 0 || rect.top < 0 || rect.right >= image.width() ||
        rect.bottom >= image.height() || rect.isEmpty())
        return;
    Img32 zoomed;
    if (!zoomed.Create(image.width(), image.height()))
        return;
    zoomed.ScaleRectFrom(image, rect);
    image.replaceWith(std::move(zoomed));
}
