#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Fakes.h"
#include "ImageFixtures.h"
#include "imaging/WaterRipple.h"

using testsupport::makeImage;
using testsupport::pixelsOf;

namespace {

// Every pixel tells where it came from: its linear index, never 0.
Img32 indexPicture(int width, int height)
{
    return makeImage(width, height, [width](int x, int r) { return uint32_t(r * width + x + 1); });
}

bool surfaceIsFlat(const WaterRipple& ripple)
{
    for (int r = 0; r < ripple.height(); ++r)
        for (int x = 0; x < ripple.width(); ++x)
            if (ripple.currentHeight(x, r) != 0 || ripple.previousHeight(x, r) != 0)
                return false;
    return true;
}

// The heights a splash writes, row by row around its centre; 0 where it leaves a cell alone.
constexpr int32_t kSplashCells[5][5] = {
    {0, 175, 125, 175, 0},
    {175, 300, 350, 300, 175},
    {125, 350, 375, 350, 125},
    {175, 300, 350, 300, 175},
    {0, 175, 125, 175, 0},
};

TEST(WaterRipple, RefusesPicturesUnderNinePixelsInEitherDirection)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool starts;
    };
    constexpr Case kCases[] = {
        {"eight wide", 8, 40, false},
        {"eight high", 40, 8, false},
        {"nine by nine", 9, 9, true},
    };
    for (const Case& c : kCases) {
        WaterRipple ripple;
        EXPECT_EQ(ripple.Start(indexPicture(c.width, c.height)), c.starts) << c.name;
        EXPECT_EQ(ripple.running(), c.starts) << c.name;
        // A refused ripple takes no splash and no step.
        ripple.Splash(0.5f, 0.5f);
        ripple.Advance();
    }
    WaterRipple empty;
    EXPECT_FALSE(empty.Start(Img32()));
}

TEST(WaterRipple, SplashWritesItsPatternAroundAClampedCentre)
{
    struct Case {
        const char* name;
        float fx;
        float fy;
        int cx;
        int cy;
    };
    // A 40 x 30 surface: centres are held within 4 .. width - 5 and 4 .. height - 5.
    const Case cases[] = {
        {"origin", 0.0f, 0.0f, 4, 4},
        {"far corner", 1.0f, 1.0f, 35, 25},
        {"truncated toward zero", 0.499f, 0.51f, 19, 15},
        {"negative", -3.0f, -0.5f, 4, 4},
        {"beyond the picture", 100.0f, 1e30f, 35, 25},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.5f, 4, 15},
    };
    for (const int scale : {WaterRipple::kPickerSplashScale, WaterRipple::kGallerySplashScale}) {
        for (const Case& c : cases) {
            WaterRipple ripple(scale);
            ASSERT_TRUE(ripple.Start(indexPicture(40, 30)));
            // Marks in the corners the pattern leaves alone.
            for (const int dx : {-2, 2})
                for (const int dy : {-2, 2})
                    ripple.setCurrentHeight(c.cx + dx, c.cy + dy, 7);
            ripple.Splash(c.fx, c.fy);
            for (int r = 0; r < 5; ++r) {
                for (int col = 0; col < 5; ++col) {
                    const int32_t expected = kSplashCells[r][col] ? kSplashCells[r][col] * scale : 7;
                    EXPECT_EQ(ripple.currentHeight(c.cx - 2 + col, c.cy - 2 + r), expected)
                        << c.name << " scale " << scale << " cell " << col << "," << r;
                }
            }
            EXPECT_EQ(ripple.previousHeight(c.cx, c.cy), 0) << c.name;
        }
    }
}

TEST(WaterRipple, GallerySplashesAreFourTimesAsHigh)
{
    WaterRipple ripple(WaterRipple::kGallerySplashScale);
    ASSERT_TRUE(ripple.Start(indexPicture(20, 20)));
    ripple.Splash(0.5f, 0.5f);
    EXPECT_EQ(ripple.currentHeight(10, 10), 1500);
    EXPECT_EQ(ripple.currentHeight(9, 10), 1400);
    EXPECT_EQ(ripple.currentHeight(9, 9), 1200);
    EXPECT_EQ(ripple.currentHeight(9, 8), 700);
    EXPECT_EQ(ripple.currentHeight(10, 8), 500);
}

TEST(WaterRipple, OneStepByHand)
{
    WaterRipple ripple;
    ASSERT_TRUE(ripple.Start(indexPicture(20, 20)));
    const std::vector<uint32_t> source = pixelsOf(ripple.source());
    ripple.setCurrentHeight(8, 8, 8);
    ripple.setPreviousHeight(8, 8, 40);
    ripple.setPreviousHeight(12, 12, 17);

    ripple.Advance();

    // Waves: each neighbour of (8, 8) sums 8, and 8 >> 2 = 2 keeps 2 - (2 >> 4) = 2. The
    // centre's neighbours sum 0: 0 - 40 = -40 damps to -40 - (-3) = -37, and a lone -17 to -15
    // (both shifts round toward minus infinity). The new surface is the current one now.
    for (int r = 0; r < 20; ++r) {
        for (int x = 0; x < 20; ++x) {
            int32_t expected = 0;
            if (x == 8 && r == 8)
                expected = -37;
            else if (x >= 7 && x <= 9 && r >= 7 && r <= 9)
                expected = 2;
            else if (x == 12 && r == 12)
                expected = -15;
            EXPECT_EQ(ripple.currentHeight(x, r), expected) << x << "," << r;
        }
    }
    EXPECT_EQ(ripple.previousHeight(8, 8), 8);

    // Refraction reads the surface the update read: only the three pixels whose slope the
    // single raised cell changes move. (8, 8) looks 8 left and 8 up, to pixel 0; (9, 8) looks 8
    // right; (8, 9) looks 8 rows down.
    std::vector<uint32_t> expected = source;
    expected[8 * 20 + 8] = source[0];
    expected[8 * 20 + 9] = source[8 * 20 + 17];
    expected[9 * 20 + 8] = source[17 * 20 + 8];
    EXPECT_EQ(pixelsOf(ripple.picture()), expected);
    EXPECT_EQ(pixelsOf(ripple.source()), source);
}

TEST(WaterRipple, DampingShiftsArithmetically)
{
    struct Case {
        int32_t h;
        int32_t damped;
    };
    constexpr Case kCases[] = {{-17, -15}, {-1, 0}, {-16, -15}, {17, 16}, {15, 15}, {0, 0}, {1600, 1500}};
    for (const Case& c : kCases)
        EXPECT_EQ(WaterRipple::Damp(c.h), c.damped) << c.h;
}

TEST(WaterRipple, SlopesPointingOutsideThePictureShowBlack)
{
    // On the smallest surface a gallery splash points far past both ends of the picture.
    WaterRipple ripple(WaterRipple::kGallerySplashScale);
    ASSERT_TRUE(ripple.Start(indexPicture(9, 9)));
    ripple.Splash(0.5f, 0.5f);
    ripple.Advance();
    // (4, 2) has a 0 above and 500 itself: it looks 500 rows up.
    EXPECT_EQ(ripple.picture().pixel(4, 2), 0u);
    // (4, 7) lies below the splash with 500 above it: it looks 500 rows down.
    EXPECT_EQ(ripple.picture().pixel(4, 7), 0u);
    // The border rows and columns never move.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ripple.picture().pixel(i, 0), ripple.source().pixel(i, 0));
        EXPECT_EQ(ripple.picture().pixel(0, i), ripple.source().pixel(0, i));
    }
}

TEST(WaterRipple, WithoutSplashesThePictureStaysTheSource)
{
    WaterRipple ripple;
    ASSERT_TRUE(ripple.Start(indexPicture(33, 17)));
    for (int i = 0; i < 20; ++i)
        ripple.Advance();
    EXPECT_EQ(pixelsOf(ripple.picture()), pixelsOf(ripple.source()));
    EXPECT_TRUE(surfaceIsFlat(ripple));
}

TEST(WaterRipple, ASingleSplashSpreadsAndDiesOutToExactlyZero)
{
    WaterRipple ripple;
    ASSERT_TRUE(ripple.Start(indexPicture(64, 48)));
    ripple.Splash(0.5f, 0.5f);
    ripple.Advance();
    // The ring reaches cells the splash did not touch.
    EXPECT_NE(ripple.currentHeight(32 + 3, 24), 0);
    EXPECT_NE(pixelsOf(ripple.picture()), pixelsOf(ripple.source()));

    int steps = 1;
    while (!surfaceIsFlat(ripple) && steps < 5000) {
        ripple.Advance();
        ++steps;
    }
    EXPECT_TRUE(surfaceIsFlat(ripple)) << "still moving after " << steps << " steps";
    ripple.Advance();
    EXPECT_EQ(pixelsOf(ripple.picture()), pixelsOf(ripple.source()));
}

TEST(WaterRipple, StepsAtMostThirtyTimesASecond)
{
    WaterRipple ripple;
    ASSERT_TRUE(ripple.Start(indexPicture(20, 20)));
    ripple.Splash(0.5f, 0.5f);
    testsupport::clock().advance(0.02);
    EXPECT_FALSE(ripple.Step());
    EXPECT_EQ(ripple.previousHeight(10, 10), 0);
    testsupport::clock().advance(0.014);
    EXPECT_TRUE(ripple.Step());
    EXPECT_EQ(ripple.previousHeight(10, 10), 375);
    // The stopwatch started again at the step.
    testsupport::clock().advance(0.02);
    EXPECT_FALSE(ripple.Step());
}

TEST(WaterRipple, StoppingFreesEverythingAndStartingAgainIsFlat)
{
    WaterRipple ripple;
    ASSERT_TRUE(ripple.Start(indexPicture(20, 20)));
    ripple.Splash(0.5f, 0.5f);
    ripple.Advance();
    ripple.Stop();
    EXPECT_FALSE(ripple.running());
    EXPECT_FALSE(ripple.picture().hasPixels());
    EXPECT_FALSE(ripple.Step());
    ripple.Splash(0.5f, 0.5f);  // no surface: nothing happens

    ASSERT_TRUE(ripple.Start(indexPicture(20, 20)));
    EXPECT_TRUE(surfaceIsFlat(ripple));
}

}  // namespace
