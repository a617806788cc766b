/*
 * Area-weighted resampling, fed one source row at a time. makeTaps turns each axis into runs of
 * 16-bit weights. The constructor then picks one of three ways to sum: 32-bit wide lines when a
 * target row takes more than kMaxNarrowTaps source rows, a padded two-pixel layout when no column
 * takes more than eight taps, or the general 16-bit one. It also sizes a ring of lines. Each
 * addRow adds the weighted row into the line of every target row it feeds, then runs the
 * horizontal pass on each target row whose last source row it was. Rows must come top to bottom,
 * as scaleByArea gives them.
 */
#include "imaging/formats/AreaScale.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace imaging {

namespace {

constexpr uint32_t kOne = 1 << 16;  // weights are 16-bit fractions of this
// Up to this many source lines a target line, 16-bit sums stay within a tenth of a level of
// the exact mean; beyond it (shrinking a picture more than 64 times) the sums are 32-bit.
constexpr int kMaxNarrowTaps = 65;

// Clamps the one weight that can reach kOne: a target pixel lying inside a single source pixel, as
// when enlarging, has overlap s and so w = kOne, stored as 0xFFFF.
uint16_t asWeight(uint32_t w) { return uint16_t(std::min<uint32_t>(w, 0xFFFF)); }

}  // namespace

// Example with sourceSize 3 and targetSize 2. Target 0 spans [0, 3) against source spans [0, 2)
// and [2, 4), giving overlaps 2 and 1 and weights 43690 and 21845. The left-over 1 goes to the
// first weight, so the pair sums to kOne. Target 1 starts at source 1 with weights 21845 and
// 43691.
AreaScaler::Taps AreaScaler::makeTaps(int sourceSize, int targetSize)
{
    Taps result;
    result.first.reserve(size_t(targetSize));
    result.start.reserve(size_t(targetSize) + 1);
    // Target i spans [i * s, (i + 1) * s) in units of 1/t source pixel; source k spans [k * t, (k + 1) * t).
    const int64_t s = sourceSize, t = targetSize;
    std::vector<uint32_t> weights;
    for (int64_t i = 0; i < t; ++i) {
        const int64_t begin = i * s, end = (i + 1) * s;
        result.first.push_back(int(begin / t));
        result.start.push_back(int(result.weights.size()));
        weights.clear();
        uint32_t total = 0;
        size_t heaviest = 0;
        // Starts at the source pixel holding begin, whose overlap is never empty. Stops at the
        // first pixel starting at or past end, or at the source's end, so every visited tap has a
        // positive overlap and weights is never empty.
        for (int64_t k = begin / t; k < s && k * t < end; ++k) {
            const int64_t overlap = std::min(end, (k + 1) * t) - std::max(begin, k * t);
            // The overlaps of one target add up to s exactly, so the weights add up to kOne less
            // their truncated parts, and total never exceeds kOne.
            const uint32_t w = uint32_t(overlap * kOne / s);
            // On equal weights the earliest tap stays the heaviest.
            if (weights.empty() || w > weights[heaviest])
                heaviest = weights.size();
            weights.push_back(w);
            total += w;
        }
        weights[heaviest] += kOne - total;  // rounding left-over, so a flat area stays flat
        for (uint32_t w : weights)
            result.weights.push_back(asWeight(w));
    }
    // The closing entry lets last(t) and the tap counts read start[t + 1] for the final target
    // too.
    result.start.push_back(int(result.weights.size()));
    return result;
}

// m_lineLength is four lanes a source pixel, rounded up to a multiple of eight; a width of 3 gives
// 12 lanes, rounded to 16.
AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, const PixelView& target)
    : m_sourceWidth(std::max(sourceWidth, 0)),
      m_sourceHeight(std::max(sourceHeight, 0)),
      m_target(target),
      m_lineLength((size_t(std::max(sourceWidth, 0)) * 4 + 7) / 8 * 8)
{
    // With an empty source or target nothing is built: m_nextTarget is set so that finished() is
    // already true and addRow returns at once.
    if (!m_target || m_target.width <= 0 || m_target.height <= 0 || m_sourceWidth <= 0 || m_sourceHeight <= 0) {
        m_nextTarget = std::max(m_target.height, 0);
        return;
    }
    m_columns = makeTaps(m_sourceWidth, m_target.width);
    m_rows = makeTaps(m_sourceHeight, m_target.height);
    m_columnWeights.reserve(m_columns.weights.size());
    // Multiplying by 0x0001000100010001 copies the weight into each of four 16-bit lanes, matching
    // the four channels of one pixel in a line.
    for (uint16_t w : m_columns.weights)
        m_columnWeights.push_back(uint64_t(w) * 0x0001000100010001ull);
    // The most target rows one source row feeds: that many lines are open at once.
    int open = 1;
    // For each target t, lo moves on to the earliest target whose last source row reaches t's
    // first row, so targets lo to t all share a source row. Lines are reused as targetRow %
    // m_ring. This bound makes the target m_ring rows before t finish before t's first row zeroes
    // their shared line.
    for (int t = 0, lo = 0; t < m_target.height; ++t) {
        while (m_rows.last(lo) < m_rows.first[size_t(t)])
            ++lo;
        open = std::max(open, t - lo + 1);
    }
    m_ring = open;
    int rowTaps = 0;
    for (int t = 0; t < m_target.height; ++t)
        rowTaps = std::max(rowTaps, m_rows.start[size_t(t) + 1] - m_rows.start[size_t(t)]);
    // Once any target row takes more than kMaxNarrowTaps source rows, every line is 32-bit.
    m_wide = rowTaps > kMaxNarrowTaps;
    // Columns of few taps: the padded layout of finishPadded.
    int columnTaps = 0;
    for (int i = 0; i < m_target.width; ++i)
        columnTaps = std::max(columnTaps, m_columns.start[size_t(i) + 1] - m_columns.start[size_t(i)]);
    if (!m_wide && columnTaps <= 8) {
        m_padded = columnTaps;
        m_padOffsets.resize(size_t(m_target.width) * size_t(columnTaps));
        m_padWeights.assign(size_t(m_target.width) * size_t(columnTaps), 0);
        m_padBias.resize(size_t(m_target.width) + 1);
        for (int i = 0; i < m_target.width; ++i) {
            const int begin = m_columns.start[size_t(i)], count = m_columns.start[size_t(i) + 1] - begin;
            for (int k = 0; k < columnTaps; ++k) {
                const size_t at = size_t(i) * size_t(columnTaps) + size_t(k);
                // Offsets count 16-bit lanes, four a source pixel. Padding taps repeat the
                // column's last source pixel so their loads stay inside the line, and they keep
                // weight 0.
                m_padOffsets[at] = int32_t(m_columns.first[size_t(i)] + std::min(k, count - 1)) * 4;
                if (k < count)
                    m_padWeights[at] = m_columnWeights[size_t(begin + k)];
            }
            // Half a 1/256-level unit per column tap, in all four lanes, makes up for the
            // truncation of each mulhi in finishPadded.
            m_padBias[size_t(i)] = uint64_t(count / 2) * 0x0001000100010001ull;
        }
    }
    // Only one of the two buffers is allocated: m_ring lines of m_lineLength lanes.
    if (m_wide)
        m_wideLines.assign(m_lineLength * size_t(m_ring), 0);
    else
        m_lines.assign(m_lineLength * size_t(m_ring), 0);
}

void AreaScaler::addRow(const uint32_t* row)
{
    if (finished() || m_nextSourceRow >= m_sourceHeight)
        return;
    const int r = m_nextSourceRow++;
    // Only targets from m_nextTarget on whose first source row is at most r can take row r. Since
    // first grows with t, the loop stops at the first target that starts later.
    for (int t = m_nextTarget; t < m_target.height && m_rows.first[size_t(t)] <= r; ++t) {
        if (r > m_rows.last(t))
            continue;
        // The weight of source row r among target t's taps, indexed from t's first row.
        const uint16_t weight = m_rows.weights[size_t(m_rows.start[size_t(t)] + r - m_rows.first[size_t(t)])];
        if (m_wide) {
            uint32_t* acc = wideLine(t);
            // A target's first source row zeroes its ring line, clearing what the earlier target
            // sharing that line left.
            if (r == m_rows.first[size_t(t)])
                std::memset(acc, 0, m_lineLength * 4);
            for (int x = 0; x < m_sourceWidth; ++x) {
                const uint32_t p = row[x];
                // Each channel byte times a 16-bit weight. A target's row weights sum to about
                // kOne, so a lane ends near the byte times 65536. The fourth byte is not summed.
                acc[x * 4] += (p & 0xFF) * uint32_t(weight);
                acc[x * 4 + 1] += ((p >> 8) & 0xFF) * uint32_t(weight);
                acc[x * 4 + 2] += ((p >> 16) & 0xFF) * uint32_t(weight);
            }
            continue;
        }
        if (r == m_rows.first[size_t(t)])
            std::memset(line(t), 0, m_lineLength * 2);
        accumulate(t, row, weight);
    }
    // Targets finish in order, each right after its last source row; several can end on one row,
    // as when enlarging.
    while (m_nextTarget < m_target.height && m_rows.last(m_nextTarget) == r)
        finish(m_nextTarget++);
}

// Adds weight x the row into the target row's line: four 16-bit lanes a pixel, each the byte
// as 8.8 fixed point times the weight's fraction.
void AreaScaler::accumulate(int targetRow, const uint32_t* row, uint16_t weight)
{
    uint16_t* acc = line(targetRow);
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight));
    const int width = m_sourceWidth;
    int x = 0;
    // Four pixels, sixteen bytes, per step: the low and high halves give two pixels, eight lanes,
    // each, stored over two 128-bit words of the line.
    for (; x + 4 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        auto* a = reinterpret_cast<__m128i*>(acc + size_t(x) * 4);
        // Unpacking with zero as the low byte puts each channel byte in the high half of its lane
        // (byte times 256), and mulhi leaves byte times weight over 256. Example: byte 200 and
        // weight 32768 give 25600, which is 100.0 in 8.8.
        const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, four), w);
        const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, four), w);
        _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), low));
        _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), high));
    }
    // The tail pixels go one at a time through 64-bit loads and stores.
    for (; x < width; ++x) {
        const __m128i one = _mm_unpacklo_epi8(zero, _mm_cvtsi32_si128(int(row[x])));
        auto* a = reinterpret_cast<__m128i*>(acc + size_t(x) * 4);
        _mm_storel_epi64(a, _mm_add_epi16(_mm_loadl_epi64(a), _mm_mulhi_epu16(one, w)));
    }
}

// The horizontal pass over one finished line. Each multiply drops less than one 1/256 of a
// level; half a unit per tap is added back so that flat areas keep their value.
void AreaScaler::finish(int targetRow)
{
    uint32_t* out = m_target.row(targetRow);
    if (m_wide) {
        // Very large reductions: exact sums, 32 fractional bits.
        const uint32_t* acc = wideLine(targetRow);
        for (int i = 0; i < m_target.width; ++i) {
            const int begin = m_columns.start[size_t(i)], end = m_columns.start[size_t(i) + 1];
            const int first = m_columns.first[size_t(i)];
            uint64_t channel[3] = {0, 0, 0};
            for (int k = begin; k < end; ++k) {
                const uint32_t* v = acc + size_t(first + k - begin) * 4;
                const uint64_t w = m_columns.weights[size_t(k)];
                for (int c = 0; c < 3; ++c)
                    channel[c] += v[c] * w;
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c)
                pixel |= uint32_t(std::min<uint64_t>((channel[c] + (uint64_t(1) << 31)) >> 32, 255)) << (8 * c);
            out[i] = pixel;
        }
        return;
    }
    const uint16_t* acc = line(targetRow);
    const int rowTaps = m_rows.start[size_t(targetRow) + 1] - m_rows.start[size_t(targetRow)];
    if (m_padded > 0) {
        finishPadded(acc, out, rowTaps);
        return;
    }
    for (int i = 0; i < m_target.width; ++i) {
        const int begin = m_columns.start[size_t(i)], end = m_columns.start[size_t(i) + 1];
        const int first = m_columns.first[size_t(i)];
        if (end - begin <= kMaxNarrowTaps) {
            // The 128 rounds the final shift by 8, and (rowTaps + taps) / 2 adds back half a unit
            // for each truncating mulhi, vertical and horizontal. Saturating adds hold a lane at
            // 65535 at most.
            __m128i sum = _mm_set1_epi16(short(128 + (rowTaps + end - begin) / 2));
            for (int k = begin; k < end; ++k) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + size_t(first + k - begin) * 4));
                const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&m_columnWeights[size_t(k)]));
                sum = _mm_adds_epu16(sum, _mm_mulhi_epu16(v, w));
            }
            // Shifting by 8 drops the fractional byte and packus turns lanes into bytes. The low
            // 32 bits hold the pixel, and the mask clears its fourth byte.
            const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128());
            out[i] = uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
            continue;
        }
        // Many columns to one: the horizontal sums in 64 bits.
        uint64_t channel[3] = {0, 0, 0};
        for (int k = begin; k < end; ++k) {
            const uint16_t* v = acc + size_t(first + k - begin) * 4;
            const uint64_t w = m_columns.weights[size_t(k)];
            for (int c = 0; c < 3; ++c)
                channel[c] += v[c] * w;
        }
        // v times w is the byte near 2^24. rowTaps << 15 is half a unit per row tap scaled by
        // 2^16, and 1 << 23 is half a level, added before the shift by 24.
        uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c)
            pixel |= uint32_t(std::min<uint64_t>((channel[c] + (uint64_t(rowTaps) << 15) + (1u << 23)) >> 24, 255))
                     << (8 * c);
        out[i] = pixel;
    }
}

// Two target pixels at a time: every column has the same number of taps (the short ones
// padded with weight 0), so the lanes of both pixels share one multiply and one add per tap.
void AreaScaler::finishPadded(const uint16_t* acc, uint32_t* out, int rowTaps) const
{
    const int taps = m_padded;
    const __m128i rowBias = _mm_set1_epi16(short(128 + rowTaps / 2));
    const int width = m_target.width;
    int i = 0;
    for (; i + 2 <= width; i += 2) {
        const int32_t* offsets = m_padOffsets.data() + size_t(i) * size_t(taps);
        const uint64_t* weights = m_padWeights.data() + size_t(i) * size_t(taps);
        // One 128-bit load takes m_padBias[i] and m_padBias[i + 1] as its two halves, each beside
        // its pixel's lanes, added to the shared row bias.
        __m128i sum = _mm_add_epi16(rowBias, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m_padBias[size_t(i)])));
        for (int k = 0; k < taps; ++k) {
            const __m128i v = _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + offsets[k])),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + offsets[taps + k])));
            // set_epi64x takes the high half first, so pixel i's weight lands in the low 64 bits,
            // beside its lanes in v.
            const __m128i w = _mm_set_epi64x(int64_t(weights[taps + k]), int64_t(weights[k]));
            sum = _mm_adds_epu16(sum, _mm_mulhi_epu16(v, w));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128());
        // The low eight bytes are two pixels; the mask clears the fourth byte of each.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(bytes, _mm_set1_epi32(0x00FFFFFF)));
    }
    // With an odd width the last pixel is done alone with 64-bit loads.
    for (; i < width; ++i) {
        const int32_t* offsets = m_padOffsets.data() + size_t(i) * size_t(taps);
        const uint64_t* weights = m_padWeights.data() + size_t(i) * size_t(taps);
        __m128i sum = _mm_add_epi16(rowBias, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&m_padBias[size_t(i)])));
        for (int k = 0; k < taps; ++k) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + offsets[k]));
            sum = _mm_adds_epu16(sum, _mm_mulhi_epu16(v, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&weights[k]))));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128());
        out[i] = uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
    }
}

void scaleByArea(const PixelView& source, const PixelView& target)
{
    if (!source || !target || source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return;
    // At equal sizes rows are moved, not resampled; memmove allows the source and target rows to
    // overlap.
    if (source.width == target.width && source.height == target.height) {
        for (int y = 0; y < target.height; ++y) {
            std::memmove(target.row(y), source.row(y), size_t(target.width) * 4);
            clearFourthBytes(target.row(y), target.width);
        }
        return;
    }
    AreaScaler scaler(source.width, source.height, target);
    // Feeding stops as soon as every target row is written.
    for (int y = 0; y < source.height && !scaler.finished(); ++y)
        scaler.addRow(source.row(y));
}

}  // namespace imaging
