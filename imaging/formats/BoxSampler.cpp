/*
 * Builds the boxes of area resampling along each axis, and a BoxSampler row sink that averages
 * each box while the decoder delivers rows. begin works out the decoder's shrink factor per axis
 * and turns every box into a Cover of delivered lines and own-pixel counts. It also records which
 * target rows each delivered row feeds and allocates the target under the memory limit. Each
 * rowDone adds the buffered row, weighted by its vertical count, into the open line of every
 * target row it feeds. It finishes a target row at that row's last delivered row, and finishRow
 * applies the horizontal counts and divides by the box area. Rows must arrive top to bottom after
 * a successful begin.
 */
#include "imaging/formats/BoxSampler.h"

#include <algorithm>

#include <emmintrin.h>

#include "imaging/BoxSpan.h"

namespace imaging {

std::vector<LineSpan> boxSpans(int side, int fitted)
{
    std::vector<LineSpan> spans;
    if (side <= 0 || fitted <= 0)
        return spans;
    // step is side / fitted in 16.16 fixed point. Each BoxSpan from spanAt becomes the lines low +
    // 1 through high, and non-positive sizes give no spans.
    const int64_t step = (int64_t(side) << 16) / fitted;
    spans.reserve(size_t(fitted));
    for (int i = 0; i < fitted; ++i) {
        const BoxSpan s = spanAt(i, step, side);
        spans.push_back({s.low + 1, s.high});
    }
    return spans;
}

std::vector<LineSpan> nearestSpans(int side, int fitted)
{
    std::vector<LineSpan> spans;
    if (side <= 0 || fitted <= 0)
        return spans;
    const int64_t step = (int64_t(side) << 16) / fitted;
    spans.reserve(size_t(fitted));
    for (int i = 0; i < fitted; ++i) {
        const int line = int(std::min<int64_t>((i * step) >> 16, side - 1));
        spans.push_back({line, line});
    }
    return spans;
}

std::vector<LineSpan> reversedSpans(const std::vector<LineSpan>& spans, int side)
{
    std::vector<LineSpan> reversed(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        // Both the order and the lines are mirrored: with side 10 a span {2, 4} becomes {5, 7},
        // and the last span comes first.
        const LineSpan s = spans[spans.size() - 1 - i];
        reversed[i] = {side - 1 - s.last, side - 1 - s.first};
    }
    return reversed;
}

BoxSampler::BoxSampler(int ownWidth, int ownHeight, std::vector<LineSpan> columns, std::vector<LineSpan> rows,
                       const PixelAllocator& allocate, int64_t memoryLimit)
    : m_ownWidth(ownWidth),
      m_ownHeight(ownHeight),
      m_columns(std::move(columns)),
      m_rows(std::move(rows)),
      m_allocate(allocate),
      m_memoryLimit(memoryLimit)
{
}

// The first of 1, 2, 4 and 8 whose rounded-up division of own gives delivered, and 0 for any other
// delivered size. Example: own 1001 and delivered 126 give 8, since 1008 / 8 is 126.
int BoxSampler::scaleOf(int own, int delivered)
{
    for (int d : {1, 2, 4, 8}) {
        if ((own + d - 1) / d == delivered)
            return d;
    }
    return 0;
}

namespace {

// Adds a delivered row, each pixel count times, into four 32-bit lanes a pixel (blue, green, red
// and the fourth byte, which is 0).
void addRow(const uint32_t* row, int width, uint32_t count, __m128i* lanes)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i times = _mm_set1_epi16(short(count));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // Each byte times at most 8 fits 16 bits.
        const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(four, zero), times);
        const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(four, zero), times);
        // Widening the 16-bit products to 32 bits gives one 128-bit word a pixel, so lanes[x]
        // holds pixel x's four channel sums.
        lanes[x] = _mm_add_epi32(lanes[x], _mm_unpacklo_epi16(low, zero));
        lanes[x + 1] = _mm_add_epi32(lanes[x + 1], _mm_unpackhi_epi16(low, zero));
        lanes[x + 2] = _mm_add_epi32(lanes[x + 2], _mm_unpacklo_epi16(high, zero));
        lanes[x + 3] = _mm_add_epi32(lanes[x + 3], _mm_unpackhi_epi16(high, zero));
    }
    for (; x < width; ++x) {
        const __m128i one = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[x])), zero), times);
        lanes[x] = _mm_add_epi32(lanes[x], _mm_unpacklo_epi16(one, zero));
    }
}

}  // namespace

BoxSampler::Cover BoxSampler::coverOf(LineSpan span, int scale, int ownSide)
{
    Cover cover;
    cover.full = uint32_t(scale);
    cover.first = span.first / scale;
    const int last = span.last / scale;
    for (int k = cover.first; k <= last; ++k) {
        const int from = std::max(span.first, k * scale);
        const int to = std::min({span.last + 1, (k + 1) * scale, ownSide});
        cover.counts.push_back(uint16_t(std::max(to - from, 0)));
    }
    cover.area = uint32_t(span.last - span.first + 1);
    return cover;
}

bool BoxSampler::begin(int width, int height, int64_t libraryBytes)
{
    const int scaleX = scaleOf(m_ownWidth, width), scaleY = scaleOf(m_ownHeight, height);
    // Rejects a delivered size that is no shrink of the own size by 1, 2, 4 or 8, and an empty box
    // list. Rejecting any span outside the own picture below keeps every delivered line of a cover
    // below height.
    if (scaleX == 0 || scaleY == 0 || m_columns.empty() || m_rows.empty())
        return false;
    for (const LineSpan& s : m_columns) {
        if (s.first < 0 || s.last < s.first || s.last >= m_ownWidth)
            return false;
    }
    for (const LineSpan& s : m_rows) {
        if (s.first < 0 || s.last < s.first || s.last >= m_ownHeight)
            return false;
    }
    m_width = width;
    m_columnCovers.clear();
    for (const LineSpan& s : m_columns)
        m_columnCovers.push_back(coverOf(s, scaleX, m_ownWidth));
    m_rowCovers.clear();
    m_targetsOfRow.assign(size_t(height), {});
    size_t mostOpen = 1;
    // Each target row is listed under every delivered row its cover touches, in ascending target
    // order. mostOpen, the longest such list, sizes the pool of open lines.
    for (size_t t = 0; t < m_rows.size(); ++t) {
        m_rowCovers.push_back(coverOf(m_rows[t], scaleY, m_ownHeight));
        const Cover& c = m_rowCovers.back();
        for (size_t k = 0; k < c.counts.size(); ++k) {
            auto& targets = m_targetsOfRow[size_t(c.first) + k];
            targets.push_back(int(t));
            mostOpen = std::max(mostOpen, targets.size());
        }
    }

    // Four bytes a target pixel, plus sixteen bytes a delivered pixel for mostOpen + 1 lines.
    const int64_t targetBytes = int64_t(m_columns.size()) * int64_t(m_rows.size()) * 4;
    const int64_t lineBytes = int64_t(width) * 16 * int64_t(mostOpen + 1);
    if (targetBytes + lineBytes + libraryBytes > m_memoryLimit)
        return false;
    reserveDecodeMemory(targetBytes + libraryBytes);
    m_target = m_allocate(int(m_columns.size()), int(m_rows.size()));
    // An allocator that fails, or returns another size, makes begin fail.
    if (!m_target || m_target.width != int(m_columns.size()) || m_target.height != int(m_rows.size()))
        return false;
    // Fresh state for the run: every line free, a row buffer one delivered row wide, no rows
    // finished.
    m_open.assign(mostOpen, std::vector<__m128i>(size_t(width)));
    m_openRow.assign(mostOpen, -1);
    m_row.assign(size_t(width), 0);
    m_rowsFinished = 0;
    return true;
}

void BoxSampler::rowDone(int y)
{
    // Row y has been written into m_row through rowBuffer; rows outside the delivered height are
    // ignored.
    if (y < 0 || y >= int(m_targetsOfRow.size()))
        return;
    for (int t : m_targetsOfRow[size_t(y)]) {
        const Cover& rows = m_rowCovers[size_t(t)];
        // The line that sums target row t: its own, or a free one from its first delivered row.
        size_t slot = 0;
        while (slot < m_openRow.size() && m_openRow[slot] != t)
            ++slot;
        // No line holds t yet, so with rows in order y is t's first delivered row: the first free
        // line is taken and zeroed.
        if (slot == m_openRow.size()) {
            slot = 0;
            while (m_openRow[slot] != -1)
                ++slot;
            m_openRow[slot] = t;
            std::fill(m_open[slot].begin(), m_open[slot].end(), __m128i{});
        }
        // The weight is the number of own rows this delivered row stands for inside t's box.
        addRow(m_row.data(), m_width, rows.counts[size_t(y - rows.first)], m_open[slot].data());
        // At t's last delivered row the sums are complete: the row is written and its line freed
        // for later targets.
        if (y == rows.first + int(rows.counts.size()) - 1) {
            finishRow(t, m_open[slot]);
            m_openRow[slot] = -1;
            ++m_rowsFinished;
        }
    }
}

void BoxSampler::finishRow(int targetRow, const std::vector<__m128i>& sums)
{
    // The vertical counts are already in the sums from addRow, so only the horizontal counts and
    // the division remain.
    const uint32_t rowArea = m_rowCovers[size_t(targetRow)].area;
    uint32_t* out = m_target.row(targetRow);
    const __m128i* lanes = sums.data();
    for (size_t x = 0; x < m_columnCovers.size(); ++x) {
        const Cover& c = m_columnCovers[x];
        // Delivered pixels the box covers whole count alike: summed first, then weighed once.
        const uint32_t full = c.full;
        __m128i whole = _mm_setzero_si128();
        alignas(16) uint32_t box[4] = {0, 0, 0, 0};
        // Example with full 4 and counts 2, 4 and 2: the middle pixel's sums join whole and are
        // multiplied by 4 once, while each edge pixel's sums are multiplied by 2.
        for (size_t k = 0; k < c.counts.size(); ++k) {
            const __m128i s = _mm_load_si128(lanes + c.first + int(k));
            if (c.counts[k] == full) {
                whole = _mm_add_epi32(whole, s);
            } else {
                alignas(16) uint32_t part[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(part), s);
                for (int ch = 0; ch < 3; ++ch)
                    box[ch] += part[ch] * c.counts[k];
            }
        }
        alignas(16) uint32_t w[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(w), whole);
        for (int ch = 0; ch < 3; ++ch)
            box[ch] += w[ch] * full;
        // Wrapping sums and the quotient's low byte, as the table gives them.
        const uint32_t n = c.area * rowArea;
        // n is the box's own-pixel count, columns times rows; a box 3 own pixels wide and 2 high
        // divides each channel sum by 6.
        out[x] = (box[0] / n & 0xFF) | (box[1] / n & 0xFF) << 8 | (box[2] / n & 0xFF) << 16;
    }
}

}  // namespace imaging
