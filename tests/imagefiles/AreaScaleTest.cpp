/*
 * Checks imaging::scaleByArea against a slow reference. Each target pixel must match, within one
 * level per channel, the area-weighted mean of the source pixels it covers. A source of one colour
 * must scale to exactly that colour. The random sources have the fourth byte set, so a non-zero
 * top byte in the result shows that byte was carried through. The reference maps target pixel (i,
 * j) to the real-valued source rectangle it covers and weights each source pixel by its overlap
 * with that rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/formats/AreaScale.h"

namespace {

// Owns the pixel words that view() points into, so a view is only usable while pixels lives and is
// not resized.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    imaging::PixelView view() { return {pixels.data(), width, height}; }
};

Picture random(int width, int height, uint32_t seed)
{
    std::mt19937 gen(seed);
    // The size_t product keeps width times height out of int arithmetic.
    Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (auto& v : p.pixels)
        v = uint32_t(gen()) | 0xFF000000u;  // a fourth byte that must not leak into the result
    return p;
}

// The exact area-weighted mean of one channel over target pixel (i, j).
double exactMean(const Picture& s, int tw, int th, int i, int j, int shift)
{
    // Example: width 200 scaled to 102 with i = 1 gives x0 ≈ 1.96 and x1 ≈ 3.92. Source column 1
    // then counts 0.04 of its width, column 2 all of it and column 3 0.92.
    const double x0 = double(i) * s.width / tw, x1 = double(i + 1) * s.width / tw;
    const double y0 = double(j) * s.height / th, y1 = double(j + 1) * s.height / th;
    double sum = 0, area = 0;
    // Starts at the floor of y0 and stops before y1 or the last row, so a partly covered edge row
    // counts with its partial height h.
    for (int y = int(y0); y < s.height && y < y1; ++y) {
        const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = int(x0); x < s.width && x < x1; ++x) {
            const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * h;
            sum += w * double((s.pixels[size_t(y) * size_t(s.width) + size_t(x)] >> shift) & 0xFF);
            area += w;
        }
    }
    // area is the sum of the overlap weights, so dividing by it gives a weighted mean even where
    // the rectangle's edges are fractional.
    return sum / area;
}

}  // namespace

TEST(AreaScale, EveryTargetPixelIsTheAreaMeanWithinALevel)
{
    struct Case {
        const char* name;
        int width, height, targetWidth, targetHeight;
    };
    // Covers whole and non-whole ratios, reductions beyond 64 to 1 along one axis, enlargement,
    // and a case where one axis grows while the other shrinks.
    constexpr Case kCases[] = {
        {"halving", 64, 48, 32, 24},
        {"display reduction, not a whole ratio", 200, 150, 102, 77},
        {"eighth", 240, 160, 30, 20},
        {"more than sixty-four to one across", 700, 40, 9, 13},
        {"more than sixty-four to one down", 30, 900, 11, 10},
        {"enlargement", 7, 5, 29, 23},
        {"one way up, the other down", 100, 6, 13, 40},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Picture source = random(c.width, c.height, uint32_t(c.width + c.height));
        // Pre-filled so that any target word scaleByArea leaves unwritten fails the top-byte check
        // below.
        std::vector<uint32_t> out(size_t(c.targetWidth) * size_t(c.targetHeight), 0xDEADBEEF);
        imaging::scaleByArea(source.view(), {out.data(), c.targetWidth, c.targetHeight});
        for (int j = 0; j < c.targetHeight; ++j) {
            for (int i = 0; i < c.targetWidth; ++i) {
                const uint32_t p = out[size_t(j) * size_t(c.targetWidth) + size_t(i)];
                ASSERT_EQ(p >> 24, 0u);
                for (int shift : {0, 8, 16}) {
                    const double exact = exactMean(source, c.targetWidth, c.targetHeight, i, j, shift);
                    // One level of slack allows for rounding of the exact mean to an integer
                    // channel.
                    ASSERT_LE(std::fabs(double((p >> shift) & 0xFF) - exact), 1.0)
                        << i << "," << j << " channel " << shift;
                }
            }
        }
    }
}

TEST(AreaScale, FlatAreasStayFlatAtEveryRatio)
{
    // Includes reductions of 1000 and 4000 to 1 along one axis, and enlargement of 5x7 to 64x64.
    const std::vector<std::pair<int, int>> sizes = {{1000, 3}, {3, 1000}, {257, 255}, {5, 7}, {4000, 1}};
    // The values have a zero top byte, so exact equality also checks that the fourth byte stays 0.
    // A flat mean must come back with no rounding error at all.
    for (uint32_t value : {0x000000u, 0xFFFFFFu, 0x807F01u, 0x01FE80u}) {
        for (auto [w, h] : sizes) {
            Picture source{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), value)};
            for (auto [tw, th] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{64, 64}}) {
                std::vector<uint32_t> out(size_t(tw) * size_t(th));
                imaging::scaleByArea(source.view(), {out.data(), tw, th});
                for (uint32_t p : out)
                    ASSERT_EQ(p, value) << w << "x" << h << " to " << tw << "x" << th;
            }
        }
    }
}
