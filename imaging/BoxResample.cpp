/*
 * Shrinks or stretches a picture into a rectangle of a target by giving each target pixel the mean
 * of a box of source pixels, with the boxes taken from spanAt. resampleBoxes adds the rows of one
 * target row's box into a line of per-column sums with SSE2, turns that line into running totals
 * so that each column's box is one subtraction, then divides by the box's pixel count.
 * resampleBoxesScaled does the same with float weights, for a source that is a reduced decode of a
 * larger picture. Target rows are split among cores by parallelFor, and each piece keeps its own
 * buffers, so the threads share only read-only inputs and the column table.
 */
#include "imaging/BoxResample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <emmintrin.h>

#include "imaging/BoxSpan.h"
#include "platform/Parallel.h"

namespace imaging {

namespace {

// Rows are shared among cores in pieces of at least this many target pixels.
constexpr int64_t kTargetPixelsPerChunk = 16 * 1024;

// Adds a row's blue, green and red into four 32-bit lanes a pixel (the fourth stays 0); the
// sums wrap as the table's do.
void addRow(const uint32_t* row, int width, __m128i* sums)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        // Masking off the fourth byte first keeps it out of every sum, so the fourth lane of each
        // pixel stays zero.
        const __m128i four = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), colourOnly);
        const __m128i low = _mm_unpacklo_epi8(four, zero);
        const __m128i high = _mm_unpackhi_epi8(four, zero);
        // Bytes widen to 16 bits, then to 32, so pixel x's blue, green and red land in lanes 0, 1
        // and 2 of sums[x].
        sums[x] = _mm_add_epi32(sums[x], _mm_unpacklo_epi16(low, zero));
        sums[x + 1] = _mm_add_epi32(sums[x + 1], _mm_unpackhi_epi16(low, zero));
        sums[x + 2] = _mm_add_epi32(sums[x + 2], _mm_unpacklo_epi16(high, zero));
        sums[x + 3] = _mm_add_epi32(sums[x + 3], _mm_unpackhi_epi16(high, zero));
    }
    for (; x < width; ++x) {
        const __m128i one = _mm_and_si128(_mm_cvtsi32_si128(int(row[x])), colourOnly);
        sums[x] = _mm_add_epi32(sums[x], _mm_unpacklo_epi16(_mm_unpacklo_epi8(one, zero), zero));
    }
}

// s / n exactly, from a reciprocal: the estimate is off by at most one either way.
inline uint32_t divide(uint32_t s, uint32_t n, double reciprocal)
{
    // Example: s = 765, n = 3 gives about 254.99999, so q is 254; (q + 1) x n = 765 <= s raises it
    // to 255.
    uint32_t q = uint32_t(double(s) * reciprocal);
    // The products are taken in 64 bits so that q x n cannot wrap before the comparison.
    if (uint64_t(q) * n > s)
        --q;
    else if (uint64_t(q + 1) * n <= s)
        ++q;
    return q;
}

}  // namespace

void resampleBoxes(const Img32& source, Img32& target, const platform::Rect& fit)
{
    const int width = source.width(), height = source.height();
    const int tw = target.width(), th = target.height();
    const int fw = fit.width(), fh = fit.height();
    if (!source.hasPixels() || !target.hasPixels() || width <= 0 || height <= 0 || fw <= 0 || fh <= 0)
        return;
    // A 16.16 step of source pixels per target pixel: width 400 into fw 100 gives 4 << 16.
    const int64_t stepX = (int64_t(width) << 16) / fw;
    const int64_t stepY = (int64_t(height) << 16) / fh;

    // Columns: their spans, and the widths they come in (the box area is width x height).
    std::vector<BoxSpan> columns(static_cast<size_t>(fw));
    // Only the box widths that actually occur get a reciprocal, so each row's reciprocal table
    // spans narrowest to widest.
    int narrowest = width, widest = 0;
    for (int i = 0; i < fw; ++i) {
        columns[size_t(i)] = spanAt(i, stepX, width);
        const int w = columns[size_t(i)].high - columns[size_t(i)].low;
        narrowest = std::min(narrowest, w);
        widest = std::max(widest, w);
    }

    // Example: fw = 1000 gives pieces of at least 16 rows; a fit wider than 16384 gives 1.
    const int64_t minRows = std::max<int64_t>(1, kTargetPixelsPerChunk / fw);
    platform::parallelFor(fh, minRows, [&](int64_t first, int64_t last) {
        // One line of column sums and its running total, per piece of rows.
        std::vector<__m128i> sums(static_cast<size_t>(width));
        std::vector<__m128i> prefix(size_t(width) + 1);
        std::vector<double> reciprocals(size_t(widest - narrowest + 1));
        for (int j = int(first); j < int(last); ++j) {
            const int ty = fit.top + j;
            // Rows that fall outside the target are still counted in the split, but nothing is
            // read or written for them.
            if (ty < 0 || ty >= th)
                continue;
            const BoxSpan ys = spanAt(j, stepY, height);
            std::fill(sums.begin(), sums.end(), _mm_setzero_si128());
            // The box holds rows low + 1 ... high; a low of -1 (a one-pixel-high picture) starts
            // at row 0.
            for (int r = std::max(ys.low + 1, 0); r <= ys.high; ++r)
                addRow(source.row(r), width, sums.data());
            // prefix[x + 1] holds the sums of columns 0 ... x; prefix[0] is the zero of column -1.
            __m128i running = _mm_setzero_si128();
            prefix[0] = running;
            for (int x = 0; x < width; ++x) {
                running = _mm_add_epi32(running, sums[size_t(x)]);
                prefix[size_t(x) + 1] = running;
            }
            // clampSpan always leaves high above low, so rows and every w are at least 1 and n is
            // never zero.
            const uint32_t rows = uint32_t(ys.high - ys.low);
            for (int w = narrowest; w <= widest; ++w)
                reciprocals[size_t(w - narrowest)] = 1.0 / double(uint32_t(int64_t(w) * rows));

            uint32_t* out = target.row(ty);
            for (int i = 0; i < fw; ++i) {
                const int tx = fit.left + i;
                if (tx < 0 || tx >= tw)
                    continue;
                const BoxSpan xs = columns[size_t(i)];
                alignas(16) uint32_t box[4];
                // Sums of columns low + 1 ... high; the subtraction wraps just as the running
                // totals did, so the difference is exact whenever the box's true sum fits 32 bits.
                _mm_store_si128(reinterpret_cast<__m128i*>(box),
                                _mm_sub_epi32(prefix[size_t(xs.high) + 1], prefix[size_t(xs.low) + 1]));
                const int w = xs.high - xs.low;
                const uint32_t n = uint32_t(int64_t(w) * rows);
                const double reciprocal = reciprocals[size_t(w - narrowest)];
                // The fourth lane is left out, so every written pixel has a zero fourth byte.
                out[tx] = (divide(box[0], n, reciprocal) & 0xFF) | (divide(box[1], n, reciprocal) & 0xFF) << 8 |
                          (divide(box[2], n, reciprocal) & 0xFF) << 16;
            }
        }
    });
}

namespace {

// One box edge pair in source pixels, and what each source pixel it touches weighs.
struct Cover {
    // Index of the first source pixel the box touches; weights[k] belongs to source pixel first +
    // k.
    int first = 0;
    std::vector<float> weights;
    float total = 0;
};

// The own-pixel lines after low up to high, [low + 1, high + 1), in source units.
Cover coverOf(BoxSpan span, double scale, int sourceSize)
{
    // Example: span {3, 7} at scale 0.125 gives a = 0.5 and b = 1.0, so source pixel 0 alone
    // weighs 0.5.
    const double a = double(span.low + 1) * scale;
    const double b = double(span.high + 1) * scale;
    Cover cover;
    cover.first = std::clamp(int(a), 0, sourceSize - 1);
    // last is clamped no lower than first, so there is always at least one weight.
    const int last = std::clamp(int(std::ceil(b)) - 1, cover.first, sourceSize - 1);
    for (int k = cover.first; k <= last; ++k) {
        const float w = float(std::min(b, double(k + 1)) - std::max(a, double(k)));
        cover.weights.push_back(std::max(w, 0.0f));
        cover.total += cover.weights.back();
    }
    // A box lying wholly past the source's end weighs nothing; it falls back to its first pixel at
    // weight 1, so the area below is never zero.
    if (cover.total <= 0) {
        cover.weights.assign(cover.weights.size(), 0.0f);
        cover.weights.front() = 1;
        cover.total = 1;
    }
    return cover;
}

}  // namespace

void resampleBoxesScaled(const Img32& source, Img32& target, const platform::Rect& fit, int ownWidth, int ownHeight)
{
    const int width = source.width(), height = source.height();
    const int fw = fit.width(), fh = fit.height();
    if (!source.hasPixels() || !target.hasPixels() || width <= 0 || height <= 0 || fw <= 0 || fh <= 0 ||
        ownWidth <= 0 || ownHeight <= 0)
        return;
    const int64_t stepX = (int64_t(ownWidth) << 16) / fw;
    const int64_t stepY = (int64_t(ownHeight) << 16) / fh;
    const double scaleX = double(width) / ownWidth, scaleY = double(height) / ownHeight;
    std::vector<Cover> columns;
    columns.reserve(size_t(fw));
    for (int i = 0; i < fw; ++i)
        columns.push_back(coverOf(spanAt(i, stepX, ownWidth), scaleX, width));

    const int64_t minRows = std::max<int64_t>(1, kTargetPixelsPerChunk / fw);
    platform::parallelFor(fh, minRows, [&](int64_t first, int64_t last) {
        // Three float sums (blue, green, red) for each source column, each weighted by how much of
        // that row the box covers.
        std::vector<float> line(size_t(width) * 3);
        for (int j = int(first); j < int(last); ++j) {
            const int ty = fit.top + j;
            if (ty < 0 || ty >= target.height())
                continue;
            const Cover rows = coverOf(spanAt(j, stepY, ownHeight), scaleY, height);
            std::fill(line.begin(), line.end(), 0.0f);
            for (size_t k = 0; k < rows.weights.size(); ++k) {
                const float w = rows.weights[k];
                const uint32_t* in = source.row(rows.first + int(k));
                float* sum = line.data();
                for (int x = 0; x < width; ++x, sum += 3) {
                    const uint32_t p = in[x];
                    sum[0] += w * float(p & 0xFF);
                    sum[1] += w * float((p >> 8) & 0xFF);
                    sum[2] += w * float((p >> 16) & 0xFF);
                }
            }
            uint32_t* out = target.row(ty);
            for (int i = 0; i < fw; ++i) {
                const int tx = fit.left + i;
                if (tx < 0 || tx >= target.width())
                    continue;
                const Cover& c = columns[size_t(i)];
                float v[3] = {0, 0, 0};
                for (size_t k = 0; k < c.weights.size(); ++k) {
                    const float* sum = line.data() + size_t(c.first + int(k)) * 3;
                    v[0] += c.weights[k] * sum[0];
                    v[1] += c.weights[k] * sum[1];
                    v[2] += c.weights[k] * sum[2];
                }
                // The table truncates its quotients; a hair more keeps a flat area flat.
                const float area = c.total * rows.total;
                uint32_t pixel = 0;
                for (int ch = 0; ch < 3; ++ch)
                    pixel |= uint32_t(std::clamp(int(v[ch] / area + 0.001f), 0, 255)) << (8 * ch);
                out[tx] = pixel;
            }
        }
    });
}

uint32_t averageColourOf(const Img32& source)
{
    const int width = source.width(), height = source.height();
    if (!source.hasPixels() || width <= 0 || height <= 0)
        return 0;
    if (width < 2 || height < 2) {
        // The table's box over the whole picture, clamped and widened as it does it.
        const BoxSpan xs = clampSpan(0, width, width);
        const BoxSpan ys = clampSpan(0, height, height);
        uint32_t sum[3] = {0, 0, 0};
        for (int r = std::max(ys.low + 1, 0); r <= ys.high; ++r) {
            for (int x = std::max(xs.low + 1, 0); x <= xs.high; ++x) {
                const uint32_t p = source.pixel(x, r);
                sum[0] += p & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += (p >> 16) & 0xFF;
            }
        }
        // Both spans have high above low, so n is at least 1.
        const uint32_t n = uint32_t(int64_t(xs.high - xs.low) * (ys.high - ys.low));
        return (sum[0] / n & 0xFF) | (sum[1] / n & 0xFF) << 8 | (sum[2] / n & 0xFF) << 16;
    }
    // Rows 1 ... H-1 without their first pixel; each row's sums fit 32-bit lanes.
    uint64_t total[3] = {0, 0, 0};
    // For sizes of 2 and up, the table's box is {0, size - 1}, which is rows and columns 1 onward;
    // this loop takes exactly those.
    for (int r = 1; r < height; ++r) {
        const uint32_t* row = source.row(r) + 1;
        const int n = width - 1;
        // Four column slots, so lane c of acc[k] collects channel c of every fourth pixel starting
        // at k.
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        int x = 0;
        for (; x + 4 <= n; x += 4)
            addRow(row + x, 4, acc);
        // The remaining 0 to 3 pixels go into the first slots; with 0 left, addRow does nothing.
        addRow(row + x, n - x, acc);
        alignas(16) uint32_t s[4][4];
        for (int k = 0; k < 4; ++k)
            _mm_store_si128(reinterpret_cast<__m128i*>(s[k]), acc[k]);
        for (int c = 0; c < 3; ++c)
            total[c] += uint64_t(s[0][c]) + s[1][c] + s[2][c] + s[3][c];
    }
    // Both sizes are at least 2 here, so count is at least 1.
    const uint64_t count = uint64_t(width - 1) * uint64_t(height - 1);
    return uint32_t(total[0] / count & 0xFF) | uint32_t(total[1] / count & 0xFF) << 8 |
           uint32_t(total[2] / count & 0xFF) << 16;
}

}  // namespace imaging
