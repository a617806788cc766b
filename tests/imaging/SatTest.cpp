/*
 * Checks ImgSAT32, a summed-area table over a 32-bit picture, against brute-force sums. The table
 * is built on the default and Plain paths, and the test covers AverageRect's clamping and
 * widening, whole-picture averages past 32 bits, ResampleTo into the aspect fit, DrawTransformed
 * turns, and quadrilateral BoxFilter and Resample2. It also checks Matrix3 composition order and
 * cached CPU queries. The large-picture tests confirm that banded or tiled work reproduces the
 * exact per-pixel results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "ImageFixtures.h"
#include "imaging/CpuFeatures.h"
#include "imaging/ImgSAT32.h"
#include "imaging/Matrix3.h"

using platform::Rect;
using namespace testsupport;

namespace {

Img32 noiseImage(int width, int height, unsigned seed)
{
    // A seeded mt19937 makes the noise reproducible, including random fourth bytes.
    std::mt19937 rng(seed);
    return makeImage(width, height, [&rng](int, int) { return uint32_t(rng()); });
}

// The average of columns c0..c1 and rows r0..r1 (inclusive), counted pixel by pixel.
uint32_t bruteAverage(const Img32& img, int c0, int c1, int r0, int r1)
{
    // The sums are 64-bit, so no box in these tests can overflow. Byte 0 is compared with the
    // entries' blue and byte 2 with their red.
    uint64_t sum[3] = {0, 0, 0};
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (int k = 0; k < 3; ++k)
                sum[k] += (img.pixel(c, r) >> (8 * k)) & 0xFF;
    const uint64_t n = uint64_t(c1 - c0 + 1) * uint64_t(r1 - r0 + 1);
    // Each channel's average is truncated, and the packed result has a zero fourth byte.
    return uint32_t(sum[0] / n | (sum[1] / n) << 8 | (sum[2] / n) << 16);
}

}  // namespace

TEST(ImgSAT32, TableMatchesItsDefinitionOnBothPathsAndAnyWidth)
{
    // The widths include 1 and run below, at and past 8 and 32, so both build paths meet many row
    // lengths.
    for (int width : {1, 2, 7, 8, 33}) {
        const Img32 img = noiseImage(width, 5, unsigned(width));
        ImgSAT32 fast, plain;
        ASSERT_TRUE(fast.Build(img));
        ASSERT_TRUE(plain.Build(img, ImgSAT32::BuildPath::Plain));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x) {
                const SatEntry& e = fast.entry(x, y);
                const SatEntry& p = plain.entry(x, y);
                // memcmp compares whole entries, fourth field included, so the two paths must
                // agree byte for byte.
                ASSERT_EQ(std::memcmp(&e, &p, sizeof e), 0) << "width " << width << " at " << x << "," << y;
                const uint32_t want = bruteAverage(img, 0, x, 0, y);
                // Entry (x, y) sums the (x + 1) * (y + 1) pixels from the origin, so dividing by
                // that count recovers the brute average.
                const uint32_t n = uint32_t((x + 1) * (y + 1));
                EXPECT_EQ(e.blue / n, want & 0xFF);
                EXPECT_EQ(e.red / n, want >> 16);
                // The noise has random fourth bytes, yet the fourth field stays 0, so the build
                // drops that byte.
                EXPECT_EQ(e.fourth, 0u);
            }
    }
}

TEST(ImgSAT32, AverageRectBoxesClampsAndWidens)
{
    // The 2 x 2 fixture: the whole-picture average leaves out column 0 and row 0.
    Img32 four = makeImage(2, 2, [](int x, int r) {
        const uint32_t v[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
        return v[r * 2 + x];
    });
    ImgSAT32 small;
    small.Build(four);
    // Only pixel (1, 1), 0xFF0000, remains once column 0 and row 0 are left out.
    EXPECT_EQ(small.AverageColour(), 0xFF0000u);

    const Img32 img = noiseImage(6, 5, 7);
    ImgSAT32 sat;
    sat.Build(img);
    struct Case {
        const char* name;
        int a, b, c, d;
        int c0, c1, r0, r1;  // the box averaged, inclusive
    };
    // Each lower bound is excluded: columns 1..4 average columns 2..4. Equal bounds widen to a
    // single line, bounds are sorted first and clamped to 0 .. width - 1 and 0 .. height - 1, so
    // 100 becomes 5 and -9 becomes 0.
    const Case cases[] = {
        {"interior box", 1, 4, 0, 3, 2, 4, 1, 3},
        {"bounds in either order", 4, 1, 3, 0, 2, 4, 1, 3},
        {"both column bounds 0 average column 1", 0, 0, 1, 3, 1, 1, 2, 3},
        {"both row bounds on the last row average it alone", 1, 3, 4, 4, 2, 3, 4, 4},
        {"negative bounds clamp to 0", -9, 2, -3, 1, 1, 2, 1, 1},
        {"bounds past the table clamp into it", 3, 100, 2, 70, 4, 5, 3, 4},
        {"all four bounds past the table", 50, 60, 40, 45, 5, 5, 4, 4},
        {"all four bounds before the table", -50, -60, -40, -45, 1, 1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sat.AverageRect(c.a, c.b, c.c, c.d).pixel(), bruteAverage(img, c.c0, c.c1, c.r0, c.r1)) << c.name;

    // A picture one pixel wide cannot widen its columns: its single column is taken.
    const Img32 thin = noiseImage(1, 4, 3);
    ImgSAT32 thinSat;
    thinSat.Build(thin);
    // The single column stays in, but row 0 is still left out, so both calls average rows 1 to 3.
    EXPECT_EQ(thinSat.AverageRect(0, 0, 0, 3).pixel(), bruteAverage(thin, 0, 0, 1, 3));
    EXPECT_EQ(thinSat.AverageColour(), bruteAverage(thin, 0, 0, 1, 3));
    const Img32 dot = solidImage(1, 1, 0x00123456);
    ImgSAT32 dotSat;
    dotSat.Build(dot);
    // A 1 x 1 picture averages to its own colour.
    EXPECT_EQ(dotSat.AverageColour(), 0x00123456u);
}

TEST(ImgSAT32, WholePictureAverageIsExactPastThirtyTwoBits)
{
    // 4000 x 3000 white passes 2^31 per channel; 4200 x 4020 passes 2^32.
    for (auto [w, h] : {std::pair{4000, 3000}, {4200, 4020}}) {
        Img32 white;
        ASSERT_TRUE(white.Create(w, h));
        white.Fill(kWhite);
        ImgSAT32 sat;
        ASSERT_TRUE(sat.Build(white));
        EXPECT_EQ(sat.AverageColour(), 0xFFFFFFu) << w << "x" << h;
    }
}

TEST(ImgSAT32, ResampleAveragesTheCoveredBoxesInsideTheFit)
{
    const Img32 src = noiseImage(100, 100, 11);
    ImgSAT32 sat;
    sat.Build(src);
    Img32 half;
    half.Create(50, 50);
    // Each target pixel (i, j) averages source columns 2i..2i+1 and rows 2j..2j+1. For i = 0 the
    // box starts at -1 and clamps, which leaves column 1 alone.
    sat.ResampleTo(half);
    EXPECT_EQ(half.pixel(0, 0), src.pixel(1, 1) & 0x00FFFFFF) << "box (-1,-1)-(1,1) clamps to the single pixel (1,1)";
    for (int j = 1; j < 50; j += 7)
        for (int i = 1; i < 50; i += 5)
            EXPECT_EQ(half.pixel(i, j), bruteAverage(src, 2 * i, 2 * i + 1, 2 * j, 2 * j + 1)) << i << "," << j;

    // A landscape picture in a square: rows outside the fit are left as they were.
    const Img32 wide = noiseImage(100, 50, 12);
    ImgSAT32 wideSat;
    wideSat.Build(wide);
    Img32 square = solidImage(50, 50, 0x00ABCDEF);
    // A 100 x 50 picture fits as 50 x 25, centred at rows 12 to 36, so rows 11 and 37 keep the
    // fill. Pixel (20, 36) is fit row 24, whose box is source rows 48..49 and columns 40..41.
    wideSat.ResampleTo(square);
    EXPECT_EQ(square.pixel(20, 11), 0x00ABCDEFu);
    EXPECT_NE(square.pixel(20, 12), 0x00ABCDEFu);
    EXPECT_EQ(square.pixel(20, 36), bruteAverage(wide, 40, 41, 48, 49)) << "the fit's last row, rows 12 to 36";
    EXPECT_EQ(square.pixel(20, 37), 0x00ABCDEFu);

    // A sliver of a picture still resamples into its one-pixel fit without dividing by zero.
    const Img32 sliver = solidImage(1, 5000, kRed);
    ImgSAT32 sliverSat;
    sliverSat.Build(sliver);
    Img32 thumb;
    thumb.Create(121, 121);
    // The fit is one column wide at column 60, and Create zero-fills the picture, so column 59
    // reads 0.
    sliverSat.ResampleTo(thumb);
    EXPECT_EQ(thumb.pixel(60, 60), kRed);
    EXPECT_EQ(thumb.pixel(59, 60), 0u);
}

TEST(ImgSAT32, DrawTransformedTurnsAboutTheCentre)
{
    // Each value names its source position, r * 16 + x.
    const Img32 src = makeImage(8, 4, [](int x, int r) { return uint32_t(r * 16 + x); });
    ImgSAT32 sat;
    sat.Build(src);

    Img32 same;
    same.Create(8, 4);
    sat.DrawTransformed(same, 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(same.pixel(x, r), src.pixel(x, r)) << "every row and column, the first ones too: " << x << "," << r;

    Img32 turned;
    turned.Create(8, 4);
    // After a quarter turn the 4-row picture spans 4 columns, centred at columns 2 to 5. The
    // uncovered columns are filled with 0xFFFFFFFF.
    sat.DrawTransformed(turned, std::numbers::pi_v<float> / 2);
    for (int r = 0; r < 4; ++r)
        for (int x : {0, 1, 6, 7})
            EXPECT_EQ(turned.pixel(x, r), 0xFFFFFFFFu) << "white band at column " << x;
    // Counter-clockwise as seen for a picture stored top row first: source rows run left to
    // right, source columns run from the bottom up, every pixel exactly in its place (the
    // turned picture is 8 rows tall, centred: rows 2 to 5 of it show).
    for (int r = 0; r < 4; ++r)
        for (int x = 2; x < 6; ++x)
            EXPECT_EQ(turned.pixel(x, r), src.pixel(5 - r, x - 2)) << x << "," << r;
}

TEST(ImgSAT32, QuadrilateralsOutsideThePictureFillOrKeep)
{
    const Img32 src = noiseImage(10, 10, 5);
    ImgSAT32 sat;
    sat.Build(src);
    // The corners {0,0}..{1,1} span the whole picture, as the identity case below shows, so
    // {2,2}..{3,3} lies wholly outside it.
    const ImgSAT32::Quad outside = {{2, 2}, {3, 2}, {3, 3}, {2, 3}};
    Img32 target = solidImage(4, 4, kGreen);
    sat.BoxFilter(outside, target, kBlue);
    EXPECT_EQ(pixelsOf(target), std::vector<uint32_t>(16, kBlue));

    target.Fill(kGreen);
    sat.Resample2(outside, Rect{0, 0, 4, 4}, target);
    EXPECT_EQ(pixelsOf(target), std::vector<uint32_t>(16, kGreen)) << "Resample2 keeps what lies outside";

    const float nan = std::nanf("");
    const ImgSAT32::Quad broken = {{nan, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The target is still green here, so the blue at (2, 2) comes only from BoxFilter's fill.
    sat.BoxFilter(broken, target, kBlue);
    EXPECT_EQ(target.pixel(2, 2), kBlue) << "a quadrilateral that is not a number lies nowhere";

    // The identity quadrilateral into a rectangle of the picture's size copies it, its first
    // row and column too, and touches nothing around it.
    Img32 copy = solidImage(14, 14, kGreen);
    // Rect {2, 2, 12, 12} is 10 x 10, the size of src. The comparison masks src with 0x00FFFFFF
    // because the output drops the fourth byte.
    sat.Resample2({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Rect{2, 2, 12, 12}, copy);
    for (int r = 0; r < 14; ++r) {
        for (int x = 0; x < 14; ++x) {
            const bool inside = r >= 2 && r < 12 && x >= 2 && x < 12;
            EXPECT_EQ(copy.pixel(x, r), inside ? src.pixel(x - 2, r - 2) & 0x00FFFFFF : kGreen) << x << "," << r;
        }
    }
}

TEST(Matrix3, ComposesFirstThisThenThat)
{
    // Multiply appends the second transform. (1, 0) turns to (0, 1) and then moves to (10, 1).
    // Likewise (0, 0) translates to (1, 2) and then scales to (3, 6).
    Matrix3 m = Matrix3::Rotation(std::numbers::pi_v<float> / 2);
    m.Multiply(Matrix3::Translation(10, 0));
    const Matrix3::Vec2 p = m.Transform({1, 0});
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    Matrix3 s = Matrix3::Translation(1, 2);
    s.Multiply(Matrix3::Scale(3));
    const Matrix3::Vec2 q = s.Transform({0, 0});
    EXPECT_FLOAT_EQ(q.x, 3.0f);
    EXPECT_FLOAT_EQ(q.y, 6.0f);
}

TEST(CpuFeatures, AnswersAreStableAndKept)
{
    // Each cached answer must match a direct query.
    EXPECT_EQ(IsGenuineIntelCached(), IsGenuineIntel());
    EXPECT_EQ(HasSSE2Cached(), HasCpuFeature(0x4000000));
#if defined(__x86_64__)
    EXPECT_TRUE(HasSSE2Cached()) << "every 64-bit x86 processor has SSE2";
    EXPECT_TRUE(HasCpuFeature(0x800000)) << "and MMX";
#endif
}

TEST(ImgSAT32, LargePicturesSplitAcrossCoresGiveTheSameTableAndResample)
{
    // Large enough for the build and the resample to run in several bands.
    const Img32 img = noiseImage(1500, 1400, 21);
    ImgSAT32 sat;
    ASSERT_TRUE(sat.Build(img));
    // The reference table is built row by row. run holds the row's running sums, above holds the
    // previous row's table, and swap keeps only two rows. The 32-bit sums reach at most 1500 *
    // 1400 * 255, which is under 2^32.
    std::vector<SatEntry> above(1500), row(1500);
    for (int y = 0; y < 1400; ++y) {
        uint32_t run[3] = {0, 0, 0};
        for (int x = 0; x < 1500; ++x) {
            const uint32_t p = img.pixel(x, y);
            run[0] += p & 0xFF;
            run[1] += (p >> 8) & 0xFF;
            run[2] += (p >> 16) & 0xFF;
            row[size_t(x)] = {run[0] + above[size_t(x)].blue, run[1] + above[size_t(x)].green,
                              run[2] + above[size_t(x)].red, 0};
            const SatEntry& e = sat.entry(x, y);
            ASSERT_TRUE(e.blue == row[size_t(x)].blue && e.green == row[size_t(x)].green &&
                        e.red == row[size_t(x)].red)
                << x << "," << y;
        }
        above.swap(row);
    }

    Img32 display;
    display.Create(1024, 768);
    sat.ResampleTo(display);
    const Rect fit = FitRectKeepAspect(Rect{0, 0, 1024, 768}, 1500, 1400);
    // c and d are 16.16 steps of source pixels per fit pixel. Each centre starts at 0x4000, a
    // quarter pixel, and spans half a step either side, which gives the same boxes as the
    // 100-to-50 case.
    const int64_t c = (int64_t(1500) << 16) / fit.width();
    const int64_t d = (int64_t(1400) << 16) / fit.height();
    for (int j = 0; j < fit.height(); ++j)
        for (int i = 0; i < fit.width(); ++i) {
            const int64_t cx = 0x4000 + i * c, cy = 0x4000 + j * d;
            const uint32_t want =
                sat.AverageRect(int((cx - (c >> 1)) >> 16), int((cx + (c >> 1)) >> 16), int((cy - (d >> 1)) >> 16),
                                int((cy + (d >> 1)) >> 16))
                    .pixel();
            ASSERT_EQ(display.pixel(fit.left + i, fit.top + j), want) << i << "," << j;
        }
    // The fit is narrower than 1024, so column fit.left - 1 lies outside it and still holds
    // Create's zero.
    EXPECT_EQ(display.pixel(fit.left - 1, 400), 0u) << "outside the fit stays as it was";
}

TEST(ImgSAT32, LargeUnturnedDrawReproducesThePictureAcrossTilesAndCores)
{
    const Img32 img = noiseImage(1100, 700, 31);
    ImgSAT32 sat;
    sat.Build(img);
    Img32 same;
    same.Create(1100, 700);
    // With no turn, every pixel of the 1100 x 700 picture must come back exactly, minus its fourth
    // byte.
    sat.DrawTransformed(same, 0.0f);
    for (int r = 0; r < 700; ++r)
        for (int x = 0; x < 1100; ++x)
            ASSERT_EQ(same.pixel(x, r), img.pixel(x, r) & 0x00FFFFFF) << x << "," << r;
}
