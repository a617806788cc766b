#include "imaging/ImgSAT32.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/BoxSpan.h"
#include "imaging/CpuFeatures.h"
#include "platform/Memory.h"
#include "platform/Parallel.h"

using platform::Rect;

namespace {

// Work is shared among cores in pieces of at least this many pixels.
constexpr int64_t kPixelsPerChunk = 256 * 1024;

// 16.16 coordinates and steps far beyond any picture (or not numbers at all) mark a row whose
// cells all lie outside; the bound keeps kMaxPictureSide (32767) steps of the largest accepted
// value in 64 bits.
constexpr float kFixedLimit = 70368744177664.0f;  // 2^46

bool fixedInRange(float v) { return v > -kFixedLimit && v < kFixedLimit; }

// A 16.16 coordinate from a float, truncated toward zero.
int64_t toFixed(float v) { return int64_t(v); }

// One row of the table: each entry is the running sum of the row's pixels so far plus the entry
// above it (modulo 2^32 that equals pixel + left + above - above-left). The row above is kept in
// carry, which the new row replaces; the table itself is only written, never read back.
void buildRowPlain(const uint32_t* px, SatEntry* carry, SatEntry* out, int width, uint32_t run[3])
{
    uint32_t b = 0, g = 0, r = 0;
    for (int x = 0; x < width; ++x) {
        const uint32_t p = px[x];
        b += p & 0xFF;
        g += (p >> 8) & 0xFF;
        r += (p >> 16) & 0xFF;
        carry[x] = {carry[x].blue + b, carry[x].green + g, carry[x].red + r, 0};
        out[x] = carry[x];
    }
    run[0] = b;
    run[1] = g;
    run[2] = r;
}

#if defined(__SSE2__)
// The same two pixels at a time: bytes widened to 32-bit lanes (blue, green, red, 0), a running
// sum in one register, and the table written with streaming stores that skip the cache.
void buildRowVector(const uint32_t* px, SatEntry* carry, SatEntry* out, int width, uint32_t run[3])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
    __m128i sum = zero;
    auto* dst = reinterpret_cast<__m128i*>(out);
    auto* up = reinterpret_cast<__m128i*>(carry);
    int x = 0;
    for (; x + 1 < width; x += 2) {
        const __m128i two = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + x)), colourOnly);
        const __m128i words = _mm_unpacklo_epi8(two, zero);
        sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(words, zero));
        const __m128i first = _mm_add_epi32(sum, _mm_load_si128(up + x));
        sum = _mm_add_epi32(sum, _mm_unpackhi_epi16(words, zero));
        const __m128i second = _mm_add_epi32(sum, _mm_load_si128(up + x + 1));
        _mm_store_si128(up + x, first);
        _mm_store_si128(up + x + 1, second);
        _mm_stream_si128(dst + x, first);
        _mm_stream_si128(dst + x + 1, second);
    }
    if (x < width) {
        const __m128i one = _mm_and_si128(_mm_cvtsi32_si128(int(px[x])), colourOnly);
        sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_unpacklo_epi8(one, zero), zero));
        const __m128i last = _mm_add_epi32(sum, _mm_load_si128(up + x));
        _mm_store_si128(up + x, last);
        _mm_stream_si128(dst + x, last);
    }
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
    run[0] = lanes[0];
    run[1] = lanes[1];
    run[2] = lanes[2];
}

void finishStreaming() { _mm_sfence(); }
#else
void buildRowVector(const uint32_t* px, SatEntry* carry, SatEntry* out, int width, uint32_t run[3])
{
    buildRowPlain(px, carry, out, width, run);
}

void finishStreaming() {}
#endif

using imaging::BoxSpan;
using imaging::clampSpan;
using imaging::spanAt;

// The pixels a box between two source positions takes (16.16, the picture covering 0 to its
// size, pixel p centred on p + 1/2): those whose centres lie in it, or, when none does, the one
// its centre lies in; at least one, inside the picture. A box whose edges meet the pixels'
// edges, as an unscaled picture's do, is half a pixel from any rounding boundary, so the
// edge points' float steps never tip it onto a neighbour.
BoxSpan boxSpan(int64_t a, int64_t b, int size)
{
    constexpr int64_t kHalf = int64_t(1) << 15;
    const int64_t low = (std::min(a, b) - kHalf) >> 16;
    const int64_t high = (std::max(a, b) - kHalf) >> 16;
    if (high > low) {
        const int lo = int(std::clamp<int64_t>(low, -1, size - 2));
        return {lo, int(std::clamp<int64_t>(high, lo + 1, size - 1))};
    }
    const int lo = int(std::clamp<int64_t>(((a + b) >> 1 >> 16) - 1, -1, size - 2));
    return {lo, lo + 1};
}

// The average of a box from its four corner entries; the hot loops pass the table and its width
// as locals, so that writing pixels never makes the compiler fetch them again.
SatAverage averageBox(const SatEntry* table, int64_t width, BoxSpan xs, BoxSpan ys)
{
    static constexpr SatEntry kZero{};
    auto at = [table, width](int x, int y) -> const SatEntry& {
        return x < 0 || y < 0 ? kZero : table[int64_t(y) * width + x];
    };
    const SatEntry& a = at(xs.high, ys.high);
    const SatEntry& b = at(xs.low, ys.low);
    const SatEntry& c = at(xs.high, ys.low);
    const SatEntry& d = at(xs.low, ys.high);
    const uint32_t n = uint32_t(int64_t(xs.high - xs.low) * (ys.high - ys.low));
    return {(a.blue + b.blue - c.blue - d.blue) / n, (a.green + b.green - c.green - d.green) / n,
            (a.red + b.red - c.red - d.red) / n, 0};
}

}  // namespace

void ImgSAT32::AlignedFree::operator()(SatEntry* p) const { platform::freeBlock(p); }

ImgSAT32::~ImgSAT32() = default;

void ImgSAT32::Free()
{
    m_table.reset();
    m_rowTotals.clear();
    m_rowTotals.shrink_to_fit();
}

bool ImgSAT32::Build(const Img32& source, BuildPath path)
{
#if defined(__SSE2__)
    const bool vector = path == BuildPath::Fastest && HasSSE2Cached();
#else
    const bool vector = false;
#endif
    Free();
    m_width = source.width();
    m_height = source.height();
    const uint32_t* px = source.pixels();
    if (!px || m_width <= 0 || m_height <= 0)
        return false;
    const uint64_t count = uint64_t(m_width) * uint64_t(m_height);
    if (count > SIZE_MAX / sizeof(SatEntry))
        return false;
    // Every entry is written by the build, so the block need not be cleared first.
    m_table.reset(static_cast<SatEntry*>(platform::allocateBlock(size_t(count) * sizeof(SatEntry), false)));
    if (!m_table)
        return false;
    m_rowTotals.assign(size_t(m_height) * 3, 0);

    // Bands of rows are built side by side. What a band needs from above it (the table's row
    // just above the band, and the running totals) comes first from the column sums of the bands
    // above, so every entry is written once.
    const int bands = platform::parallelChunks(m_height, std::max<int64_t>(1, kPixelsPerChunk / m_width));
    auto bandStart = [this, bands](int b) { return int(int64_t(m_height) * b / bands); };
    const size_t w = size_t(m_width);
    std::vector<SatEntry> carry(size_t(bands) * w);
    std::vector<std::array<uint64_t, 3>> carryTotals(size_t(bands), {0, 0, 0});
    if (bands > 1) {
        std::vector<SatEntry> columnSums(size_t(bands - 1) * w);
        platform::parallelFor(bands - 1, 1, [&](int64_t first, int64_t last) {
            for (int b = int(first); b < int(last); ++b) {
                SatEntry* sums = columnSums.data() + size_t(b) * w;
                for (int y = bandStart(b); y < bandStart(b + 1); ++y) {
                    const uint32_t* row = px + int64_t(y) * m_width;
                    for (size_t x = 0; x < w; ++x)
                        sums[x] = {sums[x].blue + (row[x] & 0xFF), sums[x].green + ((row[x] >> 8) & 0xFF),
                                   sums[x].red + ((row[x] >> 16) & 0xFF), 0};
                }
            }
        });
        std::vector<SatEntry> columnsAbove(w);
        for (int b = 1; b < bands; ++b) {
            const SatEntry* sums = columnSums.data() + size_t(b - 1) * w;
            SatEntry* row = carry.data() + size_t(b) * w;
            std::array<uint64_t, 3> totals = carryTotals[size_t(b - 1)];
            uint32_t prefix[3] = {0, 0, 0};
            for (size_t x = 0; x < w; ++x) {
                columnsAbove[x] = {columnsAbove[x].blue + sums[x].blue, columnsAbove[x].green + sums[x].green,
                                   columnsAbove[x].red + sums[x].red, 0};
                prefix[0] += columnsAbove[x].blue;
                prefix[1] += columnsAbove[x].green;
                prefix[2] += columnsAbove[x].red;
                row[x] = {prefix[0], prefix[1], prefix[2], 0};
                totals[0] += sums[x].blue;
                totals[1] += sums[x].green;
                totals[2] += sums[x].red;
            }
            carryTotals[size_t(b)] = totals;
        }
    }
    platform::parallelFor(bands, 1, [&](int64_t first, int64_t last) {
        for (int b = int(first); b < int(last); ++b) {
            SatEntry* above = carry.data() + size_t(b) * w;
            std::array<uint64_t, 3> totals = carryTotals[size_t(b)];
            for (int y = bandStart(b); y < bandStart(b + 1); ++y) {
                uint32_t run[3];
                if (vector)
                    buildRowVector(px + int64_t(y) * m_width, above, m_table.get() + int64_t(y) * m_width, m_width,
                                   run);
                else
                    buildRowPlain(px + int64_t(y) * m_width, above, m_table.get() + int64_t(y) * m_width, m_width,
                                  run);
                for (size_t c = 0; c < 3; ++c) {
                    totals[c] += run[c];
                    m_rowTotals[size_t(y) * 3 + c] = totals[c];
                }
            }
        }
        finishStreaming();
    });
    return true;
}

SatAverage ImgSAT32::AverageRect(int columnA, int columnB, int rowA, int rowB) const
{
    if (!m_table)
        return {};
    return averageBox(m_table.get(), m_width, clampSpan(columnA, columnB, m_width), clampSpan(rowA, rowB, m_height));
}

uint32_t ImgSAT32::AverageColour() const
{
    if (!m_table)
        return 0;
    if (m_width < 2 || m_height < 2)
        return AverageRect(0, m_width, 0, m_height).pixel();
    // Columns 1 ... W-1 of rows 1 ... H-1: whole rows in 64 bits, less column 0 (small enough
    // for the table's 32-bit sums).
    const uint64_t n = uint64_t(m_width - 1) * uint64_t(m_height - 1);
    const SatEntry& colLast = entry(0, m_height - 1);
    const SatEntry& colFirst = entry(0, 0);
    const uint32_t column0[3] = {colLast.blue - colFirst.blue, colLast.green - colFirst.green,
                                 colLast.red - colFirst.red};
    uint32_t avg[3];
    for (int c = 0; c < 3; ++c) {
        const uint64_t rows = m_rowTotals[size_t(m_height - 1) * 3 + c] - m_rowTotals[size_t(c)];
        avg[c] = uint32_t((rows - column0[c]) / n);
    }
    return (avg[0] & 0xFF) | (avg[1] & 0xFF) << 8 | (avg[2] & 0xFF) << 16;
}

void ImgSAT32::ResampleTo(Img32& target) const
{
    uint32_t* dst = target.pixels();
    if (!m_table || !dst)
        return;
    const int tw = target.width();
    const int th = target.height();
    const Rect fit = FitRectKeepAspect(Rect{0, 0, tw, th}, m_width, m_height);
    const int fw = fit.width();
    const int fh = fit.height();
    const int64_t stepX = (int64_t(m_width) << 16) / fw;
    const int64_t stepY = (int64_t(m_height) << 16) / fh;

    // Clamping and widening are separate per axis, so each column's and row's span is fixed once.
    std::vector<BoxSpan> columns(static_cast<size_t>(fw));
    const SatEntry* table = m_table.get();
    const int width = m_width;
    const int height = m_height;
    for (int i = 0; i < fw; ++i) {
        columns[size_t(i)] = spanAt(i, stepX, width);
    }
    platform::parallelFor(fh, std::max<int64_t>(1, kPixelsPerChunk / 16 / fw), [&](int64_t first, int64_t last) {
        // Locals only in the loop: a pixel store could otherwise alias any int the loop reads.
        const int left = fit.left, top = fit.top, count = fw, targetWidth = tw, targetHeight = th;
        const int64_t step = stepY;
        const BoxSpan* spans = columns.data();
        for (int j = int(first); j < int(last); ++j) {
            const int ty = top + j;
            if (ty < 0 || ty >= targetHeight)
                continue;
            const BoxSpan ys = spanAt(j, step, height);
            uint32_t* out = target.row(ty);
            for (int i = 0; i < count; ++i) {
                const int tx = left + i;
                if (tx >= 0 && tx < targetWidth)
                    out[tx] = averageBox(table, width, spans[i], ys).pixel();
            }
        }
    });
}

void ImgSAT32::DrawTransformed(Img32& target, float radians) const
{
    if (!m_table || !target.hasPixels())
        return;
    const int tw = target.width();
    const int th = target.height();
    const Rect fit = FitRectKeepAspect(Rect{0, 0, tw, th}, m_width, m_height);
    const float m = float(std::max(tw, th));
    Matrix3 t = Matrix3::Translation(-0.5f, -0.5f);
    t.Multiply(Matrix3::Rotation(radians));
    t.Multiply(Matrix3::ScaleAxes(m / float(fit.width()), m / float(fit.height())));
    t.Multiply(Matrix3::Translation(0.5f, 0.5f));
    const Quad quad = {t.Transform({0, 0}), t.Transform({1, 0}), t.Transform({1, 1}), t.Transform({0, 1})};
    BoxFilter(quad, target, 0xFFFFFFFF);
}

void ImgSAT32::BoxFilter(const Quad& quad, Img32& target, uint32_t fill) const
{
    if (!m_table || !target.hasPixels())
        return;
    const int tw = target.width();
    const int th = target.height();
    const int m = std::max(tw, th);
    const int rowStart = tw >= th ? -((tw - th) >> 1) : 0;
    const int colStart = tw >= th ? 0 : -((th - tw) >> 1);
    // Centred exactly: an odd difference puts the square's edge half a pixel before rowStart.
    const float rowPhase = tw > th && (tw - th) % 2 != 0 ? 0.5f : 0.0f;
    const float colPhase = th > tw && (th - tw) % 2 != 0 ? 0.5f : 0.0f;
    mapQuad(quad, target, Placement{rowStart, colStart, m, m, rowPhase, colPhase}, true, fill);
}

void ImgSAT32::Resample2(const Quad& quad, const Rect& targetRect, Img32& target) const
{
    if (!m_table || !target.hasPixels() || targetRect.isEmpty())
        return;
    mapQuad(quad, target, Placement{targetRect.top, targetRect.left, targetRect.height(), targetRect.width(), 0, 0},
            false, 0);
}

// Walks the rows of the quadrilateral from edge P0-P3 to edge P1-P2; every target pixel averages
// the axis-aligned box between the corners of its cell, found by stepping in 16.16 source units
// (source pixel p covers p to p + 1, so the picture covers 0 to its size and a target pixel's
// cell maps exactly onto the part of the picture it shows).
// Each row's start and step are set up first, in order (the edge points advance by repeated
// float addition); the pixels are then drawn in tiles, which keeps the table's lines in cache
// when the source runs across rows, and in any order, since integer stepping is exact.
void ImgSAT32::mapQuad(const Quad& q, Img32& target, const Placement& place, bool fillOutside, uint32_t fill) const
{
    const int rowStart = place.rowStart;
    const int colStart = place.colStart;
    const int rows = place.rows;
    const int cols = place.cols;
    using V = Matrix3::Vec2;
    struct RowSetup {
        bool valid;
        int64_t start[4];  // corner A x, y, corner B x, y
        int64_t step[4];
    };
    const int tw = target.width();
    const int th = target.height();
    const float rowsF = float(rows);
    const float colsF = float(cols);
    const float scaleX = float(int64_t(m_width) * 65536);
    const float scaleY = float(int64_t(m_height) * 65536);
    // A target pixel shows the picture when the centre of its box lies on it; these are twice
    // the picture's bounds, to compare with the sum of the box's corners.
    const int64_t highX2 = int64_t(m_width) << 17;
    const int64_t highY2 = int64_t(m_height) << 17;

    const V dL{(q[3].x - q[0].x) / rowsF, (q[3].y - q[0].y) / rowsF};
    const V dR{(q[2].x - q[1].x) / rowsF, (q[2].y - q[1].y) / rowsF};
    const int visited = std::clamp(th - rowStart, 0, rows);
    std::vector<RowSetup> setup(static_cast<size_t>(visited));
    V left{q[0].x + dL.x * place.rowPhase, q[0].y + dL.y * place.rowPhase};
    V right{q[1].x + dR.x * place.rowPhase, q[1].y + dR.y * place.rowPhase};
    for (int k = 0; k < visited; ++k, left = {left.x + dL.x, left.y + dL.y}, right = {right.x + dR.x, right.y + dR.y}) {
        // Row k runs from the edge points of step k to those of step k + 1; column c of it
        // from its top edge's point c to its bottom edge's point c + 1.
        const V topStart = left;
        const V topEnd = right;
        const V bottomStart{left.x + dL.x, left.y + dL.y};
        const V bottomEnd{right.x + dR.x, right.y + dR.y};
        const V topStep{(topEnd.x - topStart.x) / colsF, (topEnd.y - topStart.y) / colsF};
        const V bottomStep{(bottomEnd.x - bottomStart.x) / colsF, (bottomEnd.y - bottomStart.y) / colsF};
        const float top = place.colPhase;
        const float bottom = place.colPhase + 1.0f;
        const float start[4] = {(topStart.x + topStep.x * top) * scaleX, (topStart.y + topStep.y * top) * scaleY,
                                (bottomStart.x + bottomStep.x * bottom) * scaleX,
                                (bottomStart.y + bottomStep.y * bottom) * scaleY};
        const float step[4] = {topStep.x * scaleX, topStep.y * scaleY, bottomStep.x * scaleX, bottomStep.y * scaleY};
        RowSetup& row = setup[size_t(k)];
        row.valid = std::all_of(start, start + 4, fixedInRange) && std::all_of(step, step + 4, fixedInRange);
        for (int i = 0; i < 4; ++i) {
            row.start[i] = row.valid ? toFixed(start[i]) : 0;
            row.step[i] = row.valid ? toFixed(step[i]) : 0;
        }
    }

    // Only target pixels are visited: rows and columns of the square or rectangle that fall
    // outside the target are stepped over.
    const int firstRow = std::max(0, -rowStart);
    const int firstCol = std::max(0, -colStart);
    const int endCol = std::clamp(tw - colStart, 0, cols);
    constexpr int kTile = 32;
    const int bands = (visited - firstRow + kTile - 1) / kTile;
    platform::parallelFor(std::max(bands, 0), std::max<int64_t>(1, kPixelsPerChunk / kTile / std::max(endCol, 1)),
                          [&](int64_t firstBand, int64_t lastBand) {
        // Locals only in the loop: a pixel store could otherwise alias any int the loop reads.
        const SatEntry* table = m_table.get();
        const int width = m_width, height = m_height, top = rowStart, leftCol = colStart, rowsVisited = visited;
        const int colFirst = firstCol, colEnd = endCol, rowFirst = firstRow;
        const int64_t xHigh = highX2, yHigh = highY2;
        const bool fills = fillOutside;
        const uint32_t fillValue = fill;
        const RowSetup* setups = setup.data();
        for (int64_t band = firstBand; band < lastBand; ++band) {
            const int k0 = rowFirst + int(band) * kTile;
            const int k1 = std::min(rowsVisited, k0 + kTile);
            for (int c0 = colFirst; c0 < colEnd; c0 += kTile) {
                const int c1 = std::min(colEnd, c0 + kTile);
                for (int k = k0; k < k1; ++k) {
                    const RowSetup row = setups[k];
                    uint32_t* out = target.row(top + k) + leftCol;
                    for (int c = c0; c < c1; ++c) {
                        if (!row.valid) {
                            if (fills)
                                out[c] = fillValue;
                            continue;
                        }
                        const int64_t ax = row.start[0] + c * row.step[0], ay = row.start[1] + c * row.step[1];
                        const int64_t bx = row.start[2] + c * row.step[2], by = row.start[3] + c * row.step[3];
                        const int64_t cx2 = ax + bx, cy2 = ay + by;
                        const bool inside = cx2 >= 0 && cx2 < xHigh && cy2 >= 0 && cy2 < yHigh;
                        if (inside)
                            out[c] = averageBox(table, width, boxSpan(ax, bx, width), boxSpan(ay, by, height)).pixel();
                        else if (fills)
                            out[c] = fillValue;
                    }
                }
            }
        }
    });
}
