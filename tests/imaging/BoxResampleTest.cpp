#include <gtest/gtest.h>

#include <random>

#include "ImageFixtures.h"
#include "imaging/BoxResample.h"
#include "imaging/ImgSAT32.h"

using testsupport::makeImage;
using testsupport::pixelsOf;

namespace {

Img32 noise(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    return makeImage(width, height, [&](int, int) { return uint32_t(random()) | 0xFF000000u; });
}

}  // namespace

// The table-free resample and average must give exactly what the table gives, whatever the
// shapes: reductions of every ratio, odd sizes, lines one pixel across, enlargements in one
// direction, and a fitted rectangle that is not the table's own.
TEST(BoxResample, GivesTheTablesPixelsAndAverageWithoutTheTable)
{
    struct Case {
        const char* name;
        int width, height, targetWidth, targetHeight;
    };
    constexpr Case kCases[] = {
        {"halving", 100, 100, 50, 50},
        {"landscape into a square", 401, 299, 120, 120},
        {"portrait into a square", 299, 401, 120, 120},
        {"large ratio", 3001, 2000, 37, 23},
        {"one column", 1, 300, 7, 9},
        {"one row", 300, 1, 9, 7},
        {"single pixel", 1, 1, 3, 3},
        {"taller target than source", 500, 20, 100, 100},
        {"nearly equal", 121, 120, 120, 120},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Img32 source = noise(c.width, c.height, uint32_t(c.width * 31 + c.height));
        ImgSAT32 table;
        ASSERT_TRUE(table.Build(source));
        Img32 byTable = makeImage(c.targetWidth, c.targetHeight, [](int, int) { return 0x123456u; });
        Img32 byLines(byTable);
        table.ResampleTo(byTable);
        imaging::resampleBoxes(source, byLines,
                               FitRectKeepAspect(platform::Rect{0, 0, c.targetWidth, c.targetHeight}, c.width, c.height));
        EXPECT_EQ(pixelsOf(byLines), pixelsOf(byTable));
        EXPECT_EQ(imaging::averageColourOf(source), table.AverageColour());
        table.Free();
        source.Free();
        byTable.Free();
        byLines.Free();
    }
}

// A picture decoded at a reduced scale is fitted by its own size, not the reduced one: the
// fitted rectangle is the caller's.
TEST(BoxResample, FillsExactlyTheRectangleItIsGiven)
{
    Img32 source = makeImage(50, 38, [](int, int) { return 0x00406080u; });
    Img32 target = makeImage(120, 120, [](int, int) { return 0x00FFFFFFu; });
    const platform::Rect fit{0, 30, 120, 90};
    imaging::resampleBoxes(source, target, fit);
    for (int r = 0; r < 120; ++r) {
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(target.pixel(x, r), r >= 30 && r < 90 ? 0x00406080u : 0x00FFFFFFu) << x << "," << r;
    }
    source.Free();
    target.Free();
}
