#pragma once

#include <cstdint>
#include <vector>

#include "imaging/formats/PictureFormat.h"

namespace imaging {

// Resamples a source of sourceWidth x sourceHeight over the whole target, each target pixel the
// area-weighted mean of the source pixels it covers (exact coverage in both directions, so it
// also serves to enlarge and to change the aspect). The source arrives row by row, top to
// bottom, so a decoder can feed it scanlines and nobody holds the whole source: memory is a few
// lines. The fourth byte of the result is 0.
//
// Weights are 16-bit fractions and sums 8.8 fixed point in 16-bit lanes, eight channels to a
// vector register; a flat area stays flat, and a result differs from the exact mean by less
// than a hundredth of a level before rounding.
class AreaScaler {
public:
    AreaScaler(int sourceWidth, int sourceHeight, const PixelView& target);

    // The next source row (sourceWidth pixels); rows past the last are ignored.
    void addRow(const uint32_t* row);
    // True once every target row has been written.
    bool finished() const { return m_nextTarget >= m_target.height; }

private:
    // For each target position, the source positions it covers (consecutive, from first) and
    // their weights (16-bit fractions that sum to one).
    struct Taps {
        std::vector<int> first;      // first source position, per target position
        std::vector<int> start;      // into weights, one more entry than target positions
        std::vector<uint16_t> weights;
        int last(int t) const { return first[size_t(t)] + (start[size_t(t) + 1] - start[size_t(t)]) - 1; }
    };
    static Taps makeTaps(int sourceSize, int targetSize);

    void accumulate(int targetRow, const uint32_t* row, uint16_t weight);
    void finish(int targetRow);
    void finishPadded(const uint16_t* acc, uint32_t* out, int rowTaps) const;
    uint16_t* line(int targetRow) { return m_lines.data() + size_t(targetRow % m_ring) * m_lineLength; }
    uint32_t* wideLine(int targetRow) { return m_wideLines.data() + size_t(targetRow % m_ring) * m_lineLength; }

    int m_sourceWidth;
    int m_sourceHeight;
    PixelView m_target;
    Taps m_columns;
    Taps m_rows;
    // Column weights as four equal 16-bit lanes, one 64-bit word per tap.
    std::vector<uint64_t> m_columnWeights;
    // With at most eight taps a column: each column's taps padded to m_padded (weight 0), as
    // offsets into a line and weights, and half a unit a tap of rounding (0: not padded).
    int m_padded = 0;
    std::vector<int32_t> m_padOffsets;
    std::vector<uint64_t> m_padWeights;
    std::vector<uint64_t> m_padBias;
    int m_nextSourceRow = 0;
    int m_nextTarget = 0;  // the first target row not yet written
    int m_ring = 1;        // target rows that can be open at once
    size_t m_lineLength;   // 16-bit lanes per line: four per source pixel, rounded up
    std::vector<uint16_t> m_lines;
    // More source rows to a target row than 16-bit sums keep exact enough: 32-bit lines.
    bool m_wide = false;
    std::vector<uint32_t> m_wideLines;
};

// The whole source scaled over the whole target through an AreaScaler (a plain copy at equal
// sizes).
void scaleByArea(const PixelView& source, const PixelView& target);

}  // namespace imaging
