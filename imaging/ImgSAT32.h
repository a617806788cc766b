#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Img32.h"
#include "imaging/Matrix3.h"

// One entry of a summed-area table: the sums of blue, green and red over every pixel at or
// above and left of it (modulo 2^32), and a fourth sum that nothing reads (always 0 here).
struct alignas(16) SatEntry {
    uint32_t blue = 0;
    uint32_t green = 0;
    uint32_t red = 0;
    uint32_t fourth = 0;
};

struct SatAverage {
    uint32_t blue = 0;
    uint32_t green = 0;
    uint32_t red = 0;
    uint32_t fourth = 0;

    // As a pixel value: blue | green << 8 | red << 16, fourth byte 0.
    uint32_t pixel() const { return (blue & 0xFF) | (green & 0xFF) << 8 | (red & 0xFF) << 16; }
};

// A summed-area table of an Img32: once built, the average colour of any box of the picture
// costs four lookups, so resampling averages the true source area of every target pixel.
// Box sums are exact while a box's true sum stays below 2^32 (a white box of 16.8 million
// pixels); the whole-picture average is summed in 64 bits and is always exact.
// Entry (x, y) is in memory row order, as the picture it was built from.
class ImgSAT32 final {
public:
    using Quad = Matrix3::Vec2[4];

    ImgSAT32() = default;
    ImgSAT32(const ImgSAT32&) = delete;
    ImgSAT32& operator=(const ImgSAT32&) = delete;
    ImgSAT32(ImgSAT32&&) noexcept = default;
    ImgSAT32& operator=(ImgSAT32&&) noexcept = default;
    ~ImgSAT32();

    // Plain is the scalar build; the vector build (where the processor has one) gives the same table.
    enum class BuildPath { Fastest, Plain };

    // Builds the table for the source, replacing an earlier one. False (and an empty table)
    // when the source has no pixels or the memory cannot be had.
    bool Build(const Img32& source, BuildPath path = BuildPath::Fastest);
    void Free();

    // The average over columns x0 + 1 ... x1 and rows y0 + 1 ... y1 of the given bounds, taken
    // in either order and clamped into the table; an empty box is widened by one.
    SatAverage AverageRect(int columnA, int columnB, int rowA, int rowB) const;
    // The average colour of the picture less its first column and row, as a pixel value.
    uint32_t AverageColour() const;
    // The picture area-averaged into the aspect-fitted rectangle of the target; the target's
    // other pixels are not touched.
    void ResampleTo(Img32& target) const;
    // The picture turned by the angle about the target's centre at the scale that fits it
    // unturned, white where no picture lies.
    void DrawTransformed(Img32& target, float radians) const;
    // The quadrilateral (in picture-relative coordinates, 0 and 1 at the picture's edges)
    // mapped onto the target's centred square; pixels whose source lies outside get the fill.
    void BoxFilter(const Quad& quad, Img32& target, uint32_t fill) const;
    // The quadrilateral mapped onto the rectangle of the target; pixels whose source lies
    // outside the picture keep their value.
    void Resample2(const Quad& quad, const platform::Rect& targetRect, Img32& target) const;

    bool isBuilt() const { return m_table != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const SatEntry& entry(int x, int y) const { return m_table[int64_t(y) * m_width + x]; }

private:
    struct AlignedFree {
        void operator()(SatEntry* p) const;
    };
    // Where the quadrilateral's unit square lies on the target: its rows and columns from
    // (rowStart, colStart), each edge moved on by a fraction of a pixel.
    struct Placement {
        int rowStart, colStart, rows, cols;
        float rowPhase, colPhase;
    };
    void mapQuad(const Quad& quad, Img32& target, const Placement& place, bool fillOutside, uint32_t fill) const;

    std::unique_ptr<SatEntry[], AlignedFree> m_table;
    int m_width = 0;
    int m_height = 0;
    // Running 64-bit totals of blue, green and red over rows 0 ... y, three per row.
    std::vector<uint64_t> m_rowTotals;
};
