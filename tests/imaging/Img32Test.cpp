/*
 * Exercises the Img32 32-bit picture class and its free helpers through GoogleTest: creation and
 * refusal of bad sizes, the ownership rules of deep copies, shallow copies, attached item pictures
 * and external buffers, aspect-keeping fit rectangles, 565 packing, flips and turns,
 * nearest-neighbour scaling and block copies. Pictures are built with the fixtures' makeImage
 * callbacks, so each expected pixel can be traced back to its coordinates. Several tests pin one
 * shared-state rule: when one holder of a shallow-copied block frees or replaces it, every other
 * holder then reads a null pixel pointer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "ImageFixtures.h"
#include "imaging/Img16.h"
#include "imaging/Img32.h"
#include "platform/ByteStream.h"

using platform::Rect;
using namespace testsupport;

TEST(Img32, CreateGivesZeroFilledAlignedPixelsAndRefusesBadSizes)
{
    Img32 img;
    ASSERT_TRUE(img.Create(37, 5));
    // The block start must sit on a 64-byte boundary even for an odd width such as 37, which gives
    // a 148-byte row.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(img.pixels()) % 64, 0u);
    for (uint32_t p : pixelsOf(img))
        ASSERT_EQ(p, 0u);
    EXPECT_EQ(img.header().headerSize, 40u);
    EXPECT_EQ(img.header().height, 5) << "positive height: a bottom-up bitmap";
    EXPECT_EQ(img.header().bitCount, 32);
    img.Free();

    // Zero width, zero height and negative width each make Create return false and leave neither
    // pixels nor a device context.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-3, 4}}) {
        Img32 bad;
        EXPECT_FALSE(bad.Create(w, h));
        EXPECT_EQ(bad.pixels(), nullptr);
        EXPECT_EQ(bad.GetDC(), nullptr);
    }
}

TEST(Img32, FreeOnOneShallowCopyIsSeenByEveryHolder)
{
    Img32 a = solidImage(4, 3, kRed);
    Img32 b;
    b.ShallowCopy(a);
    ASSERT_TRUE(b.sharesPixelsWith(a));
    b.setPixel(1, 1, kBlue);
    EXPECT_EQ(a.pixel(1, 1), kBlue) << "shallow copies name one block";
    ASSERT_NE(a.GetDC(), nullptr);
    EXPECT_EQ(a.GetDC(), b.GetDC()) << "and one device context";

    // The free goes through b, not a, to show the release is shared. b still reports its old 4 x 3
    // size afterwards.
    b.Free();
    EXPECT_EQ(a.pixels(), nullptr) << "a freed block reads as freed, never as dangling memory";
    EXPECT_EQ(a.GetDC(), nullptr);
    EXPECT_EQ(b.width(), 4) << "Free keeps the size";
    EXPECT_EQ(b.height(), 3);
}

TEST(Img32, CopyConstructionIsDeepAndCreateDropsOnlyItsOwnReference)
{
    Img32 a = solidImage(3, 2, kGreen);
    // Copy construction gets its own block, so writing red into deep leaves a green.
    Img32 deep(a);
    deep.setPixel(0, 0, kRed);
    EXPECT_EQ(a.pixel(0, 0), kGreen);
    EXPECT_FALSE(deep.sharesPixelsWith(a));

    Img32 empty;
    // Copying an empty picture yields another empty one rather than an allocation.
    Img32 copyOfEmpty(empty);
    EXPECT_FALSE(copyOfEmpty.hasPixels());

    Img32 shallow;
    shallow.ShallowCopy(a);
    shallow.Create(5, 5);  // re-created without Free: a keeps its pixels, nothing leaks
    EXPECT_EQ(a.pixel(2, 1), kGreen);
    EXPECT_FALSE(shallow.sharesPixelsWith(a));

    Img32 self = solidImage(2, 2, kBlue);
    // Copying a picture onto itself must keep all four blue pixels.
    self.CopyFromImage(self);
    EXPECT_EQ(pixelsOf(self), std::vector<uint32_t>(4, kBlue));
}

TEST(Img32, AttachingToAnItemSharesItsPictures)
{
    // The local Item supplies what the attach calls read: fullImage() for AttachAssetFull and the
    // displayImage member for AttachAssetDisplay.
    struct Item {
        const Img32& fullImage() const { return full; }
        Img32 full;
        Img32 displayImage;
    } item{solidImage(4, 4, kRed), solidImage(2, 2, kBlue)};
    Img32 shown, full;
    shown.AttachAssetDisplay(item);
    full.AttachAssetFull(item);
    EXPECT_TRUE(shown.sharesPixelsWith(item.displayImage));
    EXPECT_TRUE(full.sharesPixelsWith(item.full));
    EXPECT_EQ(full.width(), 4);
    // Freeing the item's own picture empties the attached one as well, the same shared-release
    // rule as for shallow copies.
    item.displayImage.Free();
    EXPECT_FALSE(shown.hasPixels());
}

TEST(Img32, ExternalBufferIsNeverFreedAndHasNoDeviceContext)
{
    std::vector<uint32_t> buffer(6, kWhite);
    // The three-argument constructor wraps the caller's 6-pixel buffer, so Fill writes straight
    // into it, as buffer[5] shows.
    Img32 img(3, 2, buffer.data());
    EXPECT_TRUE(img.isExternal());
    EXPECT_EQ(img.GetDC(), nullptr);
    EXPECT_EQ(img.header().headerSize, 0u);
    img.Fill(kRed);
    EXPECT_EQ(buffer[5], kRed);
    img.Free();
    EXPECT_EQ(img.pixels(), nullptr);
    EXPECT_EQ(buffer[0], kRed) << "the caller's buffer is untouched by Free";
}

TEST(FitRectKeepAspect, FitsCentredAndNeverEmpty)
{
    struct Case {
        const char* name;
        Rect rect;
        int pw, ph;
        Rect expected;
    };
    // Worked case: 400 x 300 into 200 x 200 scales by 0.5 to 200 x 150 and centres it with 25 rows
    // above and below, giving {0, 25, 200, 175}. The 5000 x 1 sliver would scale to zero rows, so
    // it keeps one row at (121 - 1) / 2 = 60.
    const Case cases[] = {
        {"landscape into square", {0, 0, 200, 200}, 400, 300, {0, 25, 200, 175}},
        {"portrait into square", {0, 0, 200, 200}, 300, 400, {25, 0, 175, 200}},
        {"square into square", {0, 0, 200, 200}, 50, 50, {0, 0, 200, 200}},
        {"offset rectangle stays inside", {5, 3, 205, 203}, 400, 300, {5, 28, 205, 178}},
        {"wide picture in tall box fits width", {0, 0, 100, 300}, 200, 100, {0, 125, 100, 175}},
        {"tall picture in wide box fits height", {0, 0, 300, 100}, 100, 200, {125, 0, 175, 100}},
        {"one pixel high sliver keeps a row", {0, 0, 121, 121}, 5000, 1, {0, 60, 121, 61}},
        {"one pixel wide sliver keeps a column", {0, 0, 121, 121}, 1, 5000, {60, 0, 61, 121}},
        {"single pixel", {0, 0, 121, 121}, 1, 1, {0, 0, 121, 121}},
        {"picture without size", {0, 0, 10, 10}, 0, 0, {0, 0, 10, 10}},
        {"empty target gives one pixel", {4, 4, 4, 4}, 400, 300, {4, 4, 5, 5}},
    };
    // Every result is also checked to be non-empty, so a zero-size picture or an empty target
    // still yields at least one pixel.
    for (const Case& c : cases) {
        const Rect r = FitRectKeepAspect(c.rect, c.pw, c.ph);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_FALSE(r.isEmpty()) << c.name;
    }
}

TEST(Convert565, KeepsTopBitsWithoutRoundingOrRepeating)
{
    // Unpacking puts each field back at the top of its byte: 5-bit 31 becomes 0xF8 and 6-bit 63
    // becomes 0xFC. For 0xFF07030F, red 0x07 >> 3 and green 0x03 >> 2 are both 0, and blue 0x0F >>
    // 3 is 1, so the result is 0x0001.
    EXPECT_EQ(pack565(0x00FFFFFF), 0xFFFF);
    EXPECT_EQ(unpack565(0xFFFF), 0x00F8FCF8u);
    EXPECT_EQ(pack565(0xFF07030F), 0x0001) << "the fourth byte and low bits vanish";

    // A round trip through Img16 must equal the source masked with 0x00F8FCF8. Only the top 5, 6
    // and 5 bits survive, and the fourth byte is dropped.
    Img32 src = makeImage(3, 2, [](int x, int r) { return uint32_t(x * 0x00402010 + r * 0x00080808); });
    Img16 small;
    Convert32To16(src, small);
    ASSERT_EQ(small.width(), 3);
    ASSERT_EQ(small.height(), 2);
    Img32 back;
    Convert16To32(small, back);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.pixel(x, r), src.pixel(x, r) & 0x00F8FCF8);
}

TEST(Img32, FlipAndQuarterTurnsMoveTheOrientationFixture)
{
    // 3 x 2: row 0 red, row 1 blue; column 2 marked green in row 0.
    Img32 img = orientationFixture(3, 2);
    img.setPixel(2, 0, kGreen);
    Img32 before;
    // before shares img's block so the test can see the flip release it.
    before.ShallowCopy(img);

    img.FlipVertical();
    EXPECT_EQ(img.pixel(0, 0), kBlue);
    EXPECT_EQ(img.pixel(0, 1), kRed);
    EXPECT_EQ(img.pixel(2, 1), kGreen);
    EXPECT_EQ(before.pixels(), nullptr) << "the old block went with the flip; copies see it freed";
    // The second flip restores the original layout for the rotations below.
    img.FlipVertical();

    // Each rotation works on a deep copy, so img stays the reference.
    Img32 turned(img);
    turned.RotateBy(90);
    ASSERT_EQ(turned.width(), 2);
    ASSERT_EQ(turned.height(), 3);
    // new (j, i) = old (W - 1 - i, j): old row 0 becomes new column 0, read from the right.
    EXPECT_EQ(turned.pixel(0, 0), kGreen);
    // With W = 3, new (0, 2) reads old (0, 0), which is red, and new (1, 0) reads old (2, 1),
    // which is blue.
    EXPECT_EQ(turned.pixel(0, 2), kRed);
    EXPECT_EQ(turned.pixel(1, 0), kBlue);

    Img32 back(turned);
    back.RotateBy(270);
    EXPECT_EQ(pixelsOf(back), pixelsOf(img));

    Img32 half(img);
    // A half turn maps (x, r) to (W - 1 - x, H - 1 - r). So half (0, 0) is old (2, 1), blue, and
    // half (0, 1) is old (2, 0), green.
    half.RotateBy(180);
    EXPECT_EQ(half.pixel(0, 0), kBlue);
    EXPECT_EQ(half.pixel(0, 1), kGreen);
    half.RotateBy(180);
    EXPECT_EQ(pixelsOf(half), pixelsOf(img));

    Img32 same(img);
    same.RotateBy(0);
    EXPECT_EQ(pixelsOf(same), pixelsOf(img));
}

TEST(Img32, NearestScalingFollowsTheFixedPointSteps)
{
    // Pixel (x, r) holds r * 16 + x + 1, so a 0 in any result can only come from a sample outside
    // the source.
    Img32 src = makeImage(4, 4, [](int x, int r) { return uint32_t(r * 16 + x + 1); });

    Img32 window;
    window.Create(4, 2);
    // Four columns from a 4-wide rectangle step one source column each; four rows into two step
    // two. Target row 1 therefore samples source row 2, giving 35 and 36, and columns 4 and 5 lie
    // outside and read 0.
    window.ScaleRectFrom(src, Rect{2, 0, 6, 4});  // reaches two columns past the right edge
    EXPECT_EQ(pixelsOf(window), (std::vector<uint32_t>{3, 4, 0, 0, 35, 36, 0, 0}));

    Img32 above;
    above.Create(2, 2);
    // Both axes step two pixels. Row 0 samples source row -2 and reads black, and row 1 samples
    // row 0 at columns 0 and 2, giving 1 and 3.
    above.ScaleRectFrom(src, Rect{0, -2, 4, 2});
    EXPECT_EQ(pixelsOf(above), (std::vector<uint32_t>{0, 0, 1, 3})) << "a row outside the source is black";

    Img32 target = solidImage(4, 3, kWhite);
    // The rectangle is 4 x 4, like src, so sampling is one to one: target column x reads source
    // column x + 2, and target rows 1 and 2 read source rows 0 and 1. Target row 0 and columns 2
    // and 3 stay white.
    target.StretchInto(Rect{-2, 1, 2, 5}, src);  // half off the left, past the bottom
    EXPECT_EQ(pixelsOf(target),
              (std::vector<uint32_t>{kWhite, kWhite, kWhite, kWhite, 3, 4, kWhite, kWhite, 19, 20, kWhite, kWhite}));

    Img32 big;
    big.Create(8, 8);
    // Doubling means target (x, r) reads source (x / 2, r / 2), so (7, 7) reads (3, 3) and (2, 5)
    // reads (1, 2).
    big.Resize(src);
    EXPECT_EQ(big.pixel(7, 7), src.pixel(3, 3));
    EXPECT_EQ(big.pixel(2, 5), src.pixel(1, 2));
    Img32 same;
    same.Create(4, 4);
    same.Resize(src);
    EXPECT_EQ(pixelsOf(same), pixelsOf(src));

    Img32 wide = solidImage(6, 2, kWhite);
    wide.StretchFit(src);  // a square in 6 x 2: columns 2 and 3 only
    EXPECT_EQ(wide.pixel(1, 0), kWhite);
    // The 4 x 4 source goes into a 2 x 2 square with a step of two, so (2, 0) reads source (0, 0)
    // and (3, 1) reads source (2, 2).
    EXPECT_EQ(wide.pixel(2, 0), src.pixel(0, 0));
    EXPECT_EQ(wide.pixel(3, 1), src.pixel(2, 2));
    EXPECT_EQ(wide.pixel(4, 1), kWhite);
}

TEST(Img32, FixedPointStepsDoNotOverflowOnPicturesOf32768Pixels)
{
    // Width 32768 shifted left by 16 bits is 2^31, one more than a signed 32-bit int holds. Two
    // target columns step 16384 source columns, so they sample columns 0 and 16384.
    Img32 src = makeImage(32768, 1, [](int x, int) { return uint32_t(x); });
    Img32 two;
    two.Create(2, 1);
    two.ScaleRectFrom(src, Rect{0, 0, 32768, 1});
    EXPECT_EQ(pixelsOf(two), (std::vector<uint32_t>{0, 16384}));
    two.Resize(src);
    EXPECT_EQ(pixelsOf(two), (std::vector<uint32_t>{0, 16384}));
    two.Fill(7);
    // The rectangle is 2 wide starting at -1. Target column 0 is its second column and samples
    // source column 16384, while column 1 lies outside it and keeps the fill value 7.
    two.StretchInto(Rect{-1, 0, 1, 1}, src);
    EXPECT_EQ(pixelsOf(two), (std::vector<uint32_t>{16384, 7}));
}

TEST(Img32, BlockCopiesKeyAndFill)
{
    // Column 1 holds 0xFF000000; the rest hold 0x10 * (r * 3 + x + 1), so row 0 is 0x10, key, 0x30
    // and row 1 is 0x40, key, 0x60.
    Img32 src = makeImage(3, 2, [](int x, int r) { return x == 1 ? 0xFF000000u : uint32_t(0x10 * (r * 3 + x + 1)); });
    Img32 dst = solidImage(4, 3, kWhite);
    Img32::CopyKeyed(src, 0, 0, dst, 1, 1, 3, 2, 0x00000000);
    EXPECT_EQ(pixelsOf(dst), (std::vector<uint32_t>{kWhite, kWhite, kWhite, kWhite, kWhite, 0x10, kWhite, 0x30,
                                                    kWhite, 0x40, kWhite, 0x60}))
        << "0xFF000000 matches key 0: the fourth byte is not compared";

    // Only two of the three columns fit at x = 2 in a 4-wide target. CopyRows has no key, so
    // 0xFF000000 is copied this time.
    Img32::CopyRows(src, 0, 0, dst, 2, 0, 3, 2);  // clipped at the target's right edge
    EXPECT_EQ(dst.pixel(2, 0), 0x10u);
    EXPECT_EQ(dst.pixel(3, 1), 0xFF000000u);

    Img32 scroll = makeImage(1, 4, [](int, int r) { return uint32_t(r + 1); });
    // Copying top-down one row at a time would give 1, 1, 1, 1. The expected 1, 1, 2, 3 requires
    // the overlapping move to keep the source rows intact.
    Img32::CopyRows(scroll, 0, 0, scroll, 0, 1, 1, 3);
    EXPECT_EQ(pixelsOf(scroll), (std::vector<uint32_t>{1, 1, 2, 3})) << "overlapping rows within one picture";

    Img32 window;
    window.Create(2, 2);
    // The window shows src from offset (2, 1). Only window (0, 0), which is src (2, 1) = 0x60,
    // falls inside src; the other three cells get the fill colour.
    Img32::CopyClipped(src, window, 2, 1, 0x00ABCDEF);
    EXPECT_EQ(pixelsOf(window), (std::vector<uint32_t>{0x60, 0x00ABCDEF, 0x00ABCDEF, 0x00ABCDEF}));
}

TEST(Img16, ReadsWholeRecordsAndCopiesDeeply)
{
    // The bytes are read as little-endian 16-bit values in row order: 0x1234, 0xFFFF, 0xF800 and
    // 0x001F.
    std::vector<uint8_t> bytes = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00};
    platform::ByteReader reader{std::span<const uint8_t>(bytes)};
    Img16 img;
    ASSERT_TRUE(img.Read(2, 2, reader));
    EXPECT_EQ(img.pixel(0, 0), 0x1234);
    EXPECT_EQ(img.pixel(0, 1), 0xF800);

    Img16 copy(img);
    copy.pixels()[0] = 0;
    EXPECT_EQ(img.pixel(0, 0), 0x1234);
    Img16 target;
    target.CopyTo(img);
    EXPECT_EQ(target.pixel(1, 1), 0x001F);
    // Copying from an empty Img16 leaves the target without a block.
    target.CopyTo(Img16{});
    EXPECT_EQ(target.pixels(), nullptr);

    // Seven bytes are one short of four 2-byte pixels. Read fails, yet the block stays allocated
    // and zeroed, so callers must still free it.
    platform::ByteReader shortReader{std::span<const uint8_t>(bytes).first(7)};
    Img16 partial;
    EXPECT_FALSE(partial.Read(2, 2, shortReader));
    ASSERT_NE(partial.pixels(), nullptr) << "the block stays allocated";
    EXPECT_EQ(partial.pixel(0, 0), 0);
    partial.FreePixels();
    EXPECT_EQ(partial.pixels(), nullptr);
}
