/*
 * Checks the pixel edits of the CXForm family by running Apply on small built pictures and
 * comparing exact pixel values with hand-worked results. The helpers build the inputs: rgb and
 * grey pack channel values, neighbourFixture makes a 3 x 3 picture with a distinct centre, and
 * afterApply runs one edit on a single pixel. Point colour edits, 3 x 3 neighbourhood edits,
 * histogram equalisation, luminance-driven correction, red-eye, geometry and zoom-window crops are
 * each covered. A large random picture then checks work split across cores against per-pixel
 * formulas computed in the test itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "ImageFixtures.h"
#include "imaging/LuminanceTables.h"
#include "imaging/XForm.h"

using platform::Rect;
using namespace testsupport;

namespace {

// Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, with the top byte zero; channel
// values above 255 would spill into the next channel.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
// Multiplying by 0x010101 repeats v in each of the three low bytes, so grey(100) is 0x646464.
constexpr uint32_t grey(uint32_t v) { return v * 0x010101; }

// A 3 x 3 picture: centre value c, neighbours n, in all three channels; the fourth byte marked.
Img32 neighbourFixture(uint32_t c, uint32_t n)
{
    // x is the column and r the row, so only (1, 1) gets c. The 0xAB top byte lets every
    // neighbourhood case check that the fourth byte comes through untouched.
    return makeImage(3, 3, [=](int x, int r) { return 0xAB000000 | grey(x == 1 && r == 1 ? c : n); });
}

// Takes an rvalue so callers can pass a temporary such as CXFormSepia{}. A 1 x 1 picture has no
// interior, so this helper only suits edits that work pixel by pixel.
uint32_t afterApply(CXFormBase&& edit, uint32_t pixel)
{
    Img32 img = solidImage(1, 1, pixel);
    edit.Apply(img);
    return img.pixel(0, 0);
}

}  // namespace

TEST(XFormPixels, BrightnessClampsAndKeepsItsLimit)
{
    struct Case {
        int delta;
        int kept;
        uint32_t in, out;
    };
    // The third case enters with top byte 0xFF and expects 0, so this edit clears the fourth byte.
    // Worked example from the last case: 100 - 40 = 60, 20 - 40 clamps to 0, and 41 - 40 = 1.
    const Case cases[] = {
        {300, 255, rgb(0, 10, 200), rgb(255, 255, 255)},
        {-300, -255, rgb(255, 10, 200), 0},
        {40, 40, 0xFF000000 | rgb(100, 220, 0), rgb(140, 255, 40)},
        {-40, -40, rgb(100, 20, 41), rgb(60, 0, 1)},
    };
    // A fresh edit for each case, so a delta clamped in one case can't carry into the next.
    for (const Case& c : cases) {
        CXFormBrightness b;
        b.delta = c.delta;
        // The check reads the second of two pixels, so an edit that stopped after the first pixel
        // would fail.
        Img32 img = solidImage(2, 1, c.in);
        b.Apply(img);
        // Apply writes the clamped delta back into the field: 300 is kept as 255 and -300 as -255.
        EXPECT_EQ(b.delta, c.kept);
        EXPECT_EQ(img.pixel(1, 0), c.out) << c.delta;
    }
}

TEST(XFormPixels, ContrastStretchesAboutTheMiddle)
{
    // In the 256-wide ramp each column's value equals its column number, so a column can be read
    // as an input value.
    Img32 ramp = makeImage(256, 1, [](int x, int) { return grey(uint32_t(x)); });
    CXFormContrast none;
    none.contrast = 0;
    Img32 same(ramp);
    none.Apply(same);
    EXPECT_EQ(pixelsOf(same), pixelsOf(ramp)) << "contrast 0 changes nothing";

    CXFormContrast full;
    // As with brightness, the 400 is clamped to 255 and stored back.
    full.contrast = 400;
    Img32 steep(ramp);
    full.Apply(steep);
    EXPECT_EQ(full.contrast, 255);
    // At full contrast the slope is 2: columns 64 to 190 map to 1 to 253, two steps per column.
    // Columns at or below 63 clamp to 0, and columns from 191 up clamp to 255.
    EXPECT_EQ(steep.pixel(63, 0), 0u);
    EXPECT_EQ(steep.pixel(64, 0), grey(1));
    EXPECT_EQ(steep.pixel(190, 0), grey(253));
    EXPECT_EQ(steep.pixel(191, 0), grey(255));

    CXFormContrast flat;
    // At -255 the curve is flat: every value from 0 to 255 lands on 128.
    flat.contrast = -255;
    Img32 mid(ramp);
    flat.Apply(mid);
    EXPECT_EQ(mid.pixel(0, 0), grey(128));
    EXPECT_EQ(mid.pixel(255, 0), grey(128));
}

TEST(XFormPixels, PointColourOperations)
{
    // For grey inputs sepia adds 28 to red, adds 8 to green and takes 30 from blue, each clamped:
    // 255 keeps 255, 255 and gives 225, and 20 gives 48, 28 and 0.
    EXPECT_EQ(afterApply(CXFormSepia{}, grey(100)), rgb(128, 108, 70));
    EXPECT_EQ(afterApply(CXFormSepia{}, grey(255)), rgb(255, 255, 225));
    EXPECT_EQ(afterApply(CXFormSepia{}, grey(20)), rgb(48, 28, 0));
    // Both desaturate cases fit the channel mean rounded down: 62 / 3 = 20.67 gives 20, and 764 /
    // 3 = 254.67 gives 254. The 0xFF fourth byte comes out as zero.
    EXPECT_EQ(afterApply(CXFormDesaturate{}, 0xFF000000 | rgb(10, 20, 32)), grey(20));
    EXPECT_EQ(afterApply(CXFormDesaturate{}, rgb(255, 255, 254)), grey(254));
}

TEST(XFormPixels, NeighbourhoodOperations)
{
    struct Case {
        const char* name;
        std::unique_ptr<CXFormBase> edit;
        uint32_t centre, neighbours, expected;
    };
    // Despeckle keeps a centre within 20 of its neighbours and replaces it with their value from
    // 21 on. Sharpen computes 2c minus the eight-neighbour sum shifted right by 3: with a centre
    // of 150 among 100s, 300 - 800 / 8 = 200. With a centre of 200 the result is 300, which clamps
    // to 255.
    Case cases[] = {
        {"despeckle keeps a difference of 20", std::make_unique<CXFormDespeckle>(), 100, 120, 100},
        {"despeckle replaces a difference of 21", std::make_unique<CXFormDespeckle>(), 100, 121, 121},
        {"sharpen leaves a flat area", std::make_unique<CXFormSharpen>(), 77, 77, 77},
        {"sharpen lifts a bright centre", std::make_unique<CXFormSharpen>(), 150, 100, 200},
        {"sharpen clamps", std::make_unique<CXFormSharpen>(), 200, 100, 255},
        {"britcontr of a flat 100 gives 150", std::make_unique<CXFormBritContr>(), 100, 100, 150},
        {"britcontr clamps at 0", std::make_unique<CXFormBritContr>(), 0, 255, 0},
    };
    for (Case& c : cases) {
        Img32 img = neighbourFixture(c.centre, c.neighbours);
        c.edit->Apply(img);
        EXPECT_EQ(img.pixel(1, 1), 0xAB000000 | grey(c.expected)) << c.name << " (fourth byte kept)";
        // Border pixels lack a full neighbourhood and come out exactly as they went in.
        EXPECT_EQ(img.pixel(0, 0), 0xAB000000 | grey(c.neighbours)) << c.name << ": border left alone";
        EXPECT_EQ(img.pixel(2, 2), 0xAB000000 | grey(c.neighbours)) << c.name;
    }

    // The original is read throughout: a spike influences its neighbours as it was, not as rewritten.
    Img32 spike = makeImage(5, 3, [](int x, int r) { return grey(r == 1 && x == 2 ? 200 : 100); });
    CXFormSharpen sharpen;
    sharpen.Apply(spike);
    // Column 1 sees the spike's 200 plus seven 100s, a sum of 900, so it gets 2 * 100 - 112 = 88.
    // Column 3 expects the same 88. It would get 81 if it read the spike's clamped 255, since the
    // sum would be 955.
    EXPECT_EQ(spike.pixel(1, 1), grey(200 - (900 >> 3)));
    EXPECT_EQ(spike.pixel(2, 1), grey(255));
    EXPECT_EQ(spike.pixel(3, 1), grey(200 - (900 >> 3)));

    // Two columns by five rows is too narrow for any pixel to have a full 3 x 3 neighbourhood.
    Img32 tiny = solidImage(2, 5, grey(9));
    CXFormBritContr{}.Apply(tiny);
    EXPECT_EQ(pixelsOf(tiny), std::vector<uint32_t>(10, grey(9))) << "pictures under 3 x 3 are left alone";
}

TEST(XFormPixels, HistogramEqualisationRoundsDownInSinglePrecision)
{
    // Each channel holds a single value, so its cumulative count at that value is all 10000
    // pixels. 10000 times the single-precision 255 / 10000 truncates to 254 in every channel,
    // whatever the value started as.
    Img32 img = solidImage(100, 100, rgb(7, 200, 0));
    CXFormHistEq{}.Apply(img);
    EXPECT_EQ(img.pixel(5, 5), rgb(254, 254, 254)) << "255 / 10000 rounds down, the product is truncated";

    // There are three distinct greys, with cumulative counts 1, 2 and 3. Multiplied by 255 / 3 =
    // 85, they give 85, 170 and 255.
    Img32 three = makeImage(3, 1, [](int x, int) { return grey(uint32_t(x) * 10); });
    CXFormHistEq{}.Apply(three);
    EXPECT_EQ(pixelsOf(three), (std::vector<uint32_t>{grey(85), grey(170), grey(255)}));
}

TEST(XFormPixels, AutomaticCorrectionMovesAnEighthTowardTheTarget)
{
    // The worked numbers below depend on this table; checking its two ends ties them to it.
    EXPECT_EQ(imaging::kLuminanceTarget[0], 1);
    EXPECT_EQ(imaging::kLuminanceTarget[255], 195);

    // Uniform grey 100 on 100 x 100: equalised to 254, whose nearest target index is 254;
    // (254 - 100) >> 3 = 19 is added to every channel.
    Img32 flat = solidImage(100, 100, 0xCD000000 | grey(100));
    CXFormHistAdjust{}.Apply(flat);
    EXPECT_EQ(flat.pixel(50, 50), 0xCD000000 | grey(119)) << "the fourth byte stays";

    // Black and white halves: black equalises to 127 (target index 164, +20); white to 255
    // (index 254), and (254 - 255) >> 3 rounds down to -1.
    Img32 halves = makeImage(2, 1, [](int x, int) { return x == 0 ? 0u : grey(255); });
    CXFormHistAdjust{}.Apply(halves);
    EXPECT_EQ(halves.pixel(0, 0), grey(20));
    EXPECT_EQ(halves.pixel(1, 0), grey(254));

    // Red counts twice in the luminance: a red pixel and a blue one of equal value move apart.
    Img32 colours = makeImage(2, 1, [](int x, int) { return x == 0 ? rgb(200, 0, 0) : rgb(0, 0, 200); });
    CXFormHistAdjust{}.Apply(colours);
    EXPECT_EQ(colours.pixel(0, 0), rgb(219, 19, 19)) << "luminance 100 equalises to 255: +19";
    EXPECT_EQ(colours.pixel(1, 0), rgb(14, 14, 214)) << "luminance 50 equalises to 127: +14";
}

TEST(XFormPixels, RedEyeGreysOnlyClearlyRedPixelsInsideTheDisc)
{
    Img32 img = solidImage(80, 60, rgb(200, 100, 100));
    img.setPixel(30, 31, rgb(150, 100, 100));
    CXFormRedEye redEye;
    redEye.point = {30, 30};
    redEye.Apply(img);
    // The grey comes from kRedEyeGrey, indexed by the luminance (2 * 200 + 100 + 100) >> 2 = 150.
    const uint32_t greyed = grey(imaging::kRedEyeGrey[(100 + 400 + 100) >> 2]);
    EXPECT_EQ(greyed, grey(115));
    EXPECT_EQ(img.pixel(30, 30), greyed);
    EXPECT_EQ(img.pixel(54, 30), greyed) << "24 to the right is inside";
    EXPECT_EQ(img.pixel(55, 30), rgb(200, 100, 100)) << "25 to the right is outside";
    EXPECT_EQ(img.pixel(30, 6), greyed) << "24 above is inside";
    EXPECT_EQ(img.pixel(30, 5), rgb(200, 100, 100)) << "25 above is outside";
    // (48, 48) lies 18 across and 18 down from the point, about 25.5 away: inside a 24-pixel box
    // but outside the disc.
    EXPECT_EQ(img.pixel(48, 48), rgb(200, 100, 100)) << "a corner of the box is outside the disc";
    EXPECT_EQ(img.pixel(30, 31), rgb(150, 100, 100)) << "a ratio of 1.12 is not red enough";

    // Points near or far past the edges: the part of the disc inside is done, nothing else.
    Img32 edge = solidImage(10, 10, rgb(255, 0, 0));
    // With the point 20 columns left of the picture, pixel (0, 5) is 20 away and inside the disc.
    // Pure red has luminance 510 >> 2 = 127, which indexes the grey table.
    redEye.point = {-20, 5};
    redEye.Apply(edge);
    EXPECT_EQ(edge.pixel(0, 5), grey(imaging::kRedEyeGrey[127]));
    // Points at the int limits must leave every pixel as it was, since no pixel lies within reach
    // of them.
    for (platform::Point far : {platform::Point{std::numeric_limits<int>::max(), 3},
                                platform::Point{3, std::numeric_limits<int>::min()}}) {
        Img32 untouched = solidImage(10, 10, rgb(255, 0, 0));
        redEye.point = far;
        redEye.Apply(untouched);
        EXPECT_EQ(pixelsOf(untouched), std::vector<uint32_t>(100, rgb(255, 0, 0)));
    }
}

TEST(XFormPixels, GeometryEditsMoveTheOrientationFixture)
{
    Img32 base = orientationFixture(4, 3);
    // A green top-right corner makes both the left-right flip and the quarter turn visible at
    // known places.
    base.setPixel(3, 0, kGreen);

    Img32 mirrored(base);
    CXFormMirror{}.Apply(mirrored);
    EXPECT_EQ(mirrored.pixel(0, 0), kGreen);
    EXPECT_EQ(mirrored.pixel(3, 0), kRed);
    EXPECT_EQ(mirrored.pixel(0, 2), kBlue);

    Img32 quarter(base);
    CXFormRotateCCW ccw;
    ccw.Apply(quarter);
    Img32 expected(base);
    // The image class's own RotateBy(90) is the reference the edit must match pixel for pixel.
    expected.RotateBy(90);
    EXPECT_EQ(pixelsOf(quarter), pixelsOf(expected));
    // A quarter turn swaps the sides, so the 4-wide picture becomes 3 wide.
    EXPECT_EQ(quarter.width(), 3);
    EXPECT_EQ(quarter.pixel(0, 0), kGreen) << "the top row becomes the left column, read upward as seen";

    Img32 turned(base);
    CXFormRotate rotate;
    rotate.Apply(turned);  // angle 0: the picture as it was, its first row and column too
    EXPECT_EQ(pixelsOf(turned), pixelsOf(base));

    CXFormSRT srt;
    Img32 untouched(base);
    srt.Apply(untouched);
    EXPECT_EQ(pixelsOf(untouched), pixelsOf(base)) << "the renderer applies SRT, not Apply";
}

TEST(XFormPixels, ZoomWindowCropsOnlyAWindowInsideTheRightAndBottomEdges)
{
    // Each pixel holds its own index, row * 4 + column, so wherever a pixel moves its origin can
    // be read off.
    const Img32 base = makeImage(4, 4, [](int x, int r) { return uint32_t(r * 4 + x); });
    struct Case {
        const char* name;
        Rect rect;
        bool changes;
    };
    // Rects are left, top, right, bottom with right and bottom exclusive. Any rect that reaches or
    // passes the right or bottom edge, starts left of or above the picture, or has no width leaves
    // the picture unchanged.
    const Case cases[] = {
        {"whole picture up to the right and bottom edges", {0, 0, 4, 4}, false},
        {"bottom-right quarter touching both edges", {2, 2, 4, 4}, false},
        {"touching the right edge only", {1, 1, 4, 3}, false},
        {"touching the bottom edge only", {1, 1, 3, 4}, false},
        {"past the right edge", {0, 0, 5, 3}, false},
        {"negative left", {-1, 0, 2, 2}, false},
        {"negative top", {0, -1, 2, 2}, false},
        {"empty", {2, 2, 2, 3}, false},
        {"middle quarter, short of both edges", {1, 1, 3, 3}, true},
    };
    for (const Case& c : cases) {
        Img32 img(base);
        CXFormZoomWindow zoom;
        zoom.rect = c.rect;
        zoom.Apply(img);
        if (!c.changes) {
            EXPECT_EQ(pixelsOf(img), pixelsOf(base)) << c.name;
            continue;
        }
        // The window holds the values 5, 6, 9 and 10. Each is repeated two by two to fill the 4 x
        // 4 picture again, so the size stays the same and the crop is enlarged by repeating
        // pixels.
        EXPECT_EQ(pixelsOf(img), (std::vector<uint32_t>{5, 5, 6, 6, 5, 5, 6, 6, 9, 9, 10, 10, 9, 9, 10, 10})) << c.name;
    }
}

TEST(XFormPixels, LargePicturesSplitAcrossCoresMatchThePixelFormulas)
{
    // Big enough for the neighbourhood and histogram passes to run in several bands.
    std::mt19937 rng(8);
    // The fixed seed gives the same picture every run, random in all four bytes.
    const Img32 base = makeImage(1200, 1000, [&rng](int, int) { return uint32_t(rng()); });

    Img32 sharpened(base);
    CXFormSharpen{}.Apply(sharpened);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1200; ++x) {
            uint32_t want = base.pixel(x, y);
            // Only pixels with all eight neighbours are sharpened; border pixels are expected
            // unchanged, top byte included.
            if (x > 0 && y > 0 && x < 1199 && y < 999) {
                // Interior pixels keep the fourth byte, and each channel is rebuilt from 2c - (s8
                // >> 3), clamped to 0 to 255.
                want &= 0xFF000000;
                for (int shift : {0, 8, 16}) {
                    int s8 = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (dx != 0 || dy != 0)
                                s8 += int((base.pixel(x + dx, y + dy) >> shift) & 0xFF);
                    const int c = int((base.pixel(x, y) >> shift) & 0xFF);
                    want |= uint32_t(std::clamp(2 * c - (s8 >> 3), 0, 255)) << shift;
                }
            }
            // ASSERT stops at the first wrong pixel rather than reporting up to 1.2 million
            // failures.
            ASSERT_EQ(sharpened.pixel(x, y), want) << x << "," << y;
        }

    Img32 equalised(base);
    CXFormHistEq{}.Apply(equalised);
    // Index 0 counts the low byte (blue), 1 counts green and 2 counts red, matching the shifts
    // below.
    uint64_t counts[3][256] = {};
    for (uint32_t p : pixelsOf(base))
        for (int c = 0; c < 3; ++c)
            ++counts[c][(p >> (8 * c)) & 0xFF];
    // The scale is rounded to float first, as in the 254 case above; the product is then formed in
    // double and truncated.
    const float s = 255.0f / float(1200 * 1000);
    uint8_t map[3][256];
    for (int c = 0; c < 3; ++c) {
        uint64_t running = 0;
        for (int v = 0; v < 256; ++v) {
            running += counts[c][v];
            map[c][v] = uint8_t(double(running) * double(s));
        }
    }
    // Only every 997th pixel is compared, which is enough to reach every band while keeping the
    // test quick.
    for (int k = 0; k < 1200 * 1000; k += 997) {
        const uint32_t p = base.pixels()[k];
        // The map fills only the three low bytes, so the equalised pixel's fourth byte is expected
        // to be zero.
        const uint32_t want = map[0][p & 0xFF] | uint32_t(map[1][(p >> 8) & 0xFF]) << 8 |
                              uint32_t(map[2][(p >> 16) & 0xFF]) << 16;
        ASSERT_EQ(equalised.pixels()[k], want) << k;
    }
}
