#pragma once

#include <cstdint>
#include <vector>

#include <emmintrin.h>

#include "imaging/formats/PictureFormat.h"

namespace imaging {

// Lines of a picture's own pixels, first to last: the columns or the rows one box covers.
struct LineSpan {
    int first = 0;
    int last = 0;
};

// The boxes of area resampling along one axis: the picture's size side pixels fitted into
// fitted pixels, box i covering the lines resampleBoxes and the summed-area table take for it
// (centred a quarter line in, the last half box dropped).
std::vector<LineSpan> boxSpans(int side, int fitted);
// The lines a nearest-pixel stretch into fitted pixels takes (Img32::StretchFit), a line each.
std::vector<LineSpan> nearestSpans(int side, int fitted);
// The same boxes counted from the other end of the axis (a picture turned or mirrored).
std::vector<LineSpan> reversedSpans(const std::vector<LineSpan>& spans, int side);

// A sink that makes every target pixel the average of one box of the picture's own pixels while
// the rows arrive, keeping a few lines of sums: the pixels resampleBoxes gives from the whole
// decoded picture, the same to the last bit, when the decoder delivers the picture at its own
// size. A decoder that delivers it shrunk (a JPEG by a DCT scale of 1/2, 1/4 or 1/8) delivers
// pixels that each stand for that many of the picture's own; they count by the own pixels of
// theirs that a box covers.
class BoxSampler final : public RowSink {
public:
    // columns[x] and rows[y] are the boxes of target pixel (x, y), in the own pixels of a picture
    // ownWidth x ownHeight; the target is taken from the allocator at their count, under a
    // memory limit (bytes of the target, the sums and what the decoder holds).
    BoxSampler(int ownWidth, int ownHeight, std::vector<LineSpan> columns, std::vector<LineSpan> rows,
               const PixelAllocator& allocate, int64_t memoryLimit);

    bool begin(int width, int height, int64_t libraryBytes) override;
    uint32_t* rowBuffer(int) override { return m_row.data(); }
    void rowDone(int y) override;

    // True once every target row was written (a decoder that stopped early leaves rows unwritten).
    bool finished() const { return m_rowsFinished == int(m_rows.size()); }

private:
    // The delivered lines one box covers along an axis, and how many own pixels of each.
    struct Cover {
        int first = 0;
        std::vector<uint16_t> counts;
        uint32_t area = 0;  // own pixels across the box
        uint32_t full = 1;  // the count of a delivered pixel the box covers whole
    };
    static Cover coverOf(LineSpan span, int scale, int ownSide);
    static int scaleOf(int own, int delivered);
    void finishRow(int targetRow, const std::vector<__m128i>& sums);

    int m_ownWidth;
    int m_ownHeight;
    std::vector<LineSpan> m_columns;
    std::vector<LineSpan> m_rows;
    const PixelAllocator& m_allocate;
    int64_t m_memoryLimit;

    PixelView m_target;
    std::vector<Cover> m_columnCovers;
    std::vector<Cover> m_rowCovers;
    // For each delivered row, the target rows its box lines take it into (at most a few).
    std::vector<std::vector<int>> m_targetsOfRow;
    // Per open target row, four sums a delivered pixel (blue, green, red, none), wrapping as the
    // summed-area table's do; one line each, handed back once the row is finished.
    std::vector<std::vector<__m128i>> m_open;
    std::vector<int> m_openRow;  // which target row each open line sums (-1: free)
    std::vector<uint32_t> m_row;
    int m_width = 0;
    int m_rowsFinished = 0;
};

}  // namespace imaging
