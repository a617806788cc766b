/*
 * Checks DeviceContext, the drawing surface an Img32 returns from GetDC or that wraps a QImage
 * window surface. Coordinates given to the context run top-down as seen, while an image's memory
 * rows run the other way. The tests therefore compare dc->pixel at row y with img.pixel at row
 * height - 1 - y. Blits between images copy memory rows as they are. Text and pen tests call flush
 * before reading the pixels back.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "ImageFixtures.h"
#include "imaging/Img32.h"
#include "platform/DeviceContext.h"

using platform::Rect;
using namespace testsupport;
using platform::Brush;
using platform::colourRef;
using platform::DeviceContext;
using platform::Pen;

namespace {

// Compares colour bytes only, so whatever a surface puts in the top byte does not matter.
constexpr uint32_t kMask = 0x00FFFFFF;

// Rows (in the context's coordinates) that hold a pixel differing from the background.
std::vector<int> paintedRows(const DeviceContext& dc, uint32_t background)
{
    std::vector<int> rows;
    for (int y = 0; y < dc.height(); ++y)
        for (int x = 0; x < dc.width(); ++x)
            if ((dc.pixel(x, y) & kMask) != background) {
                rows.push_back(y);
                break;
            }
    return rows;
}

}  // namespace

TEST(DeviceContext, StartsWithTheDesktopDefaults)
{
    Img32 img;
    img.Create(4, 4);
    DeviceContext* dc = img.GetDC();
    ASSERT_NE(dc, nullptr);
    // Repeated calls return the same context.
    EXPECT_EQ(img.GetDC(), dc) << "cached";
    EXPECT_EQ(dc->textColour(), colourRef(0, 0, 0));
    EXPECT_EQ(dc->backgroundColour(), colourRef(255, 255, 255));
    EXPECT_EQ(dc->backgroundMode(), platform::BackgroundMode::Opaque);
    EXPECT_EQ(dc->pen(), (Pen{platform::PenStyle::Solid, 1, colourRef(0, 0, 0)}));
    EXPECT_EQ(dc->brush(), (Brush{false, colourRef(255, 255, 255)}));
    img.Free();
}

TEST(DeviceContext, CoordinateRowZeroIsTheLastMemoryRowOfAnImage)
{
    Img32 img;
    img.Create(3, 4);
    DeviceContext* dc = img.GetDC();
    // Rects are left, top, right, bottom with right and bottom excluded, so this is a single row.
    dc->fillRect(Rect{0, 0, 3, 1}, colourRef(255, 0, 0));  // red across the top as seen
    dc->fillRect(Rect{0, 3, 3, 4}, colourRef(0, 0, 255));  // blue across the bottom
    EXPECT_EQ(img.pixel(0, 3), kRed) << "pixel values are 0x00RRGGBB, colour references 0x00BBGGRR";
    // The bottom row as seen is memory row 0.
    EXPECT_EQ(img.pixel(2, 0), kBlue);
    EXPECT_EQ(dc->pixel(1, 0), kRed);

    // The same fixture turned upright the way pictures are before they are shown.
    Img32 picture = orientationFixture(3, 4);
    picture.FlipVertical();
    DeviceContext* pdc = picture.GetDC();
    EXPECT_EQ(pdc->pixel(0, 0), kRed);
    EXPECT_EQ(pdc->pixel(0, 3), kBlue);
    img.Free();
    picture.Free();
}

TEST(DeviceContext, RectangleUsesPenAndBrushAndExcludesRightAndBottom)
{
    Img32 img = solidImage(6, 5, 0x00123456);
    DeviceContext* dc = img.GetDC();
    // With the default black pen and white brush, the outline covers columns 1 to 4 and rows 1 to
    // 3 while edges 5 and 4 are excluded, and the inside is white.
    dc->rectangle(Rect{1, 1, 5, 4});
    const uint32_t k = 0x00123456;
    const uint32_t B = 0, W = kWhite;
    const std::vector<uint32_t> asSeen = {
        k, k, k, k, k, k,  //
        k, B, B, B, B, k,  //
        k, B, W, W, B, k,  //
        k, B, B, B, B, k,  //
        k, k, k, k, k, k,
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dc->pixel(x, y), asSeen[size_t(y * 6 + x)]) << x << "," << y;

    dc->selectPen(Pen{platform::PenStyle::None, 1, colourRef(0, 0, 0)});
    dc->selectBrush(Brush{false, colourRef(0, 255, 0)});
    // Without a pen, the fill of {0, 0, 3, 3} covers only columns and rows 0 to 1.
    dc->rectangle(Rect{0, 0, 3, 3});
    EXPECT_EQ(dc->pixel(1, 1), kGreen);
    EXPECT_EQ(dc->pixel(2, 0), k) << "without a pen the fill stops one short";
    img.Free();
}

TEST(DeviceContext, TextIsUprightAsSeenAndOpaqueByDefault)
{
    Img32 img;
    img.Create(60, 50);
    DeviceContext* dc = img.GetDC();
    dc->fillRect(Rect{0, 0, 60, 50}, colourRef(0, 0, 255));
    dc->selectFont(platform::FontSpec{"Arial", -40, 700});
    dc->textOut(5, 2, QString("T"));
    dc->flush();

    // The opaque cell is white; the letter is black. Seen from the top, the T's bar comes first.
    EXPECT_EQ(dc->pixel(5, 2), kWhite);
    // Black pixels are counted per row; the row with the most ink should be the bar, within the
    // first quarter of the ink's height.
    int widest = -1, widestCount = 0, firstInk = -1, lastInk = -1;
    for (int y = 0; y < 50; ++y) {
        int count = 0;
        for (int x = 0; x < 60; ++x)
            count += (dc->pixel(x, y) & kMask) == 0 ? 1 : 0;
        if (count > 0) {
            firstInk = firstInk < 0 ? y : firstInk;
            lastInk = y;
        }
        if (count > widestCount) {
            widestCount = count;
            widest = y;
        }
    }
    ASSERT_GE(firstInk, 0) << "no text was drawn";
    EXPECT_LT(widest - firstInk, (lastInk - firstInk) / 4) << "the bar of the T is at its top as seen";
    bool inkInMemoryRow = false;
    for (int x = 0; x < 60; ++x)
        inkInMemoryRow = inkInMemoryRow || (img.pixel(x, 49 - widest) & kMask) == 0;
    EXPECT_TRUE(inkInMemoryRow) << "row y as seen is memory row height - 1 - y";
    img.Free();
}

TEST(DeviceContext, DrawTextCentresASingleLineAndMeasures)
{
    Img32 img;
    img.Create(200, 60);
    DeviceContext* dc = img.GetDC();
    dc->fillRect(Rect{0, 0, 200, 60}, colourRef(0, 0, 0));
    dc->setTextColour(colourRef(255, 255, 0));
    dc->setBackgroundMode(platform::BackgroundMode::Transparent);
    dc->selectFont(platform::FontSpec{"Arial", 24, 700});

    Rect measure{0, 0, 0, 0};
    // CalcRect only measures; any ink it drew at the top would fail the later check that painted
    // rows start at 10.
    dc->drawText(std::string("Hello"), measure, platform::text::CalcRect | platform::text::SingleLine);
    EXPECT_GT(measure.width(), 30);
    EXPECT_GE(measure.height(), 20);
    EXPECT_LE(measure.height(), 30) << "a cell height of 24 is asked for";
    // A width of 80 with zero height lets WordBreak wrap the text and set the height.
    Rect wrapped{0, 0, 80, 0};
    dc->drawText(std::string("Hello there wide world"), wrapped, platform::text::CalcRect | platform::text::WordBreak);
    EXPECT_LE(wrapped.width(), 80) << "wrapped text keeps to the width";
    EXPECT_GE(wrapped.height(), 2 * measure.height()) << "and takes several lines";

    Rect box{0, 10, 200, 50};
    dc->drawText(std::string("Hello"), box,
                 platform::text::Center | platform::text::VCenter | platform::text::SingleLine);
    dc->flush();
    // In transparent mode only the yellow glyph pixels differ from the black fill.
    const std::vector<int> rows = paintedRows(*dc, 0);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 10);
    EXPECT_LT(rows.back(), 50);
    EXPECT_NEAR((rows.front() + rows.back()) / 2.0, 30.0, 4.0) << "vertically centred in the box";
    int left = 200, right = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (dc->pixel(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR((left + right) / 2.0, 100.0, 4.0) << "centred across";
    img.Free();
}

TEST(DeviceContext, BlitsAreMemoryCopiesAndANegativeExtentReversesRows)
{
    Img32 src = orientationFixture(3, 4);
    Img32 dst;
    dst.Create(3, 4);
    dst.GetDC()->bitBlt(0, 0, 3, 4, *src.GetDC(), 0, 0);
    EXPECT_EQ(pixelsOf(dst), pixelsOf(src));

    // The loaders' way of turning a picture over while copying it.
    dst.GetDC()->stretchBlt(0, 0, 3, 4, *src.GetDC(), 0, 3, 3, -4);
    Img32 flipped(src);
    flipped.FlipVertical();
    EXPECT_EQ(pixelsOf(dst), pixelsOf(flipped));

    Img32 big;
    big.Create(6, 8);
    // Doubling makes each source pixel a 2 x 2 block, so source memory row 0 fills memory rows 0
    // and 1.
    big.GetDC()->stretchBlt(0, 0, 6, 8, *src.GetDC(), 0, 0, 3, 4);
    EXPECT_EQ(big.pixel(5, 0), kRed);
    EXPECT_EQ(big.pixel(0, 1), kRed);
    EXPECT_EQ(big.pixel(4, 7), kBlue);

    Img32 keyed = solidImage(3, 4, kGreen);
    // Drawing at x = -1 drops source column 0 off the left edge, leaves destination column 2
    // without a source, and skips source pixels that equal the key colour.
    keyed.GetDC()->transparentBlt(-1, 0, 3, 4, *src.GetDC(), 0, 0, 3, 4, platform::colourRefFromPixel(0x00808080));
    EXPECT_EQ(keyed.pixel(0, 0), kRed);
    EXPECT_EQ(keyed.pixel(1, 1), kGreen) << "key colour skipped";
    EXPECT_EQ(keyed.pixel(2, 0), kGreen) << "clipped source column";
    src.Free();
    dst.Free();
    flipped.Free();
    big.Free();
    keyed.Free();
}

TEST(DeviceContext, WindowSurfaceIsTopDown)
{
    // A QImage keeps its rows top-down, so row 0 as seen is QImage row 0; RGB32 fills the top
    // byte, hence the mask.
    QImage surface(4, 3, QImage::Format_RGB32);
    surface.fill(0);
    DeviceContext dc(surface);
    dc.fillRect(Rect{0, 0, 4, 1}, colourRef(255, 0, 0));
    EXPECT_EQ(surface.pixel(0, 0) & kMask, kRed);

    Img32 picture = orientationFixture(4, 3);
    picture.FlipVertical();  // upright, as pictures are before they are shown
    // Copying from a bottom-up image to this top-down surface keeps the upright picture upright.
    dc.bitBlt(0, 0, 4, 3, *picture.GetDC(), 0, 0);
    EXPECT_EQ(surface.pixel(1, 0) & kMask, kRed) << "red top row at the top of the window";
    EXPECT_EQ(surface.pixel(1, 2) & kMask, kBlue);
    picture.Free();
}

TEST(DeviceContext, EllipseAndLinesDrawWithThePen)
{
    Img32 img = solidImage(21, 21, 0x00404040);
    DeviceContext* dc = img.GetDC();
    // Default pen and brush: a black outline and a white inside; the red pen is chosen after
    // moveTo, so only the line uses it.
    dc->ellipse(Rect{0, 0, 21, 21});
    dc->moveTo(0, 0);
    dc->selectPen(Pen{platform::PenStyle::Solid, 1, colourRef(255, 0, 0)});
    dc->lineTo(5, 0);
    dc->flush();
    EXPECT_EQ(dc->pixel(10, 10), kWhite) << "white brush inside";
    EXPECT_EQ(dc->pixel(10, 0), 0u) << "black outline at the top";
    EXPECT_EQ(dc->pixel(0, 20), 0x00404040u) << "corner outside the disc";
    EXPECT_EQ(dc->pixel(2, 0), kRed);
    EXPECT_NE(dc->pixel(5, 0), kRed) << "the end point is not drawn";
    img.Free();
}

TEST(DeviceContext, BlitWithinOneContextReadsBeforeItWrites)
{
    // Scrolling a strip down by one row within the same picture.
    Img32 img = makeImage(2, 4, [](int x, int r) { return uint32_t(r * 2 + x + 1); });
    DeviceContext* dc = img.GetDC();
    // Source rows 0 to 2 as seen overlap destination rows 1 to 3. Memory row r holds r x 2 + x +
    // 1, so seen row 1 gets 7 and seen row 2, column 1, gets 6. Copying row by row without reading
    // first would give 8 there.
    dc->bitBlt(0, 1, 2, 3, *dc, 0, 0);
    // As seen: rows 1..3 now hold what rows 0..2 held; row 0 is unchanged.
    EXPECT_EQ(dc->pixel(0, 0), img.pixel(0, 3));
    EXPECT_EQ(dc->pixel(0, 1), 7u);
    EXPECT_EQ(dc->pixel(1, 2), 6u);
    EXPECT_EQ(dc->pixel(1, 3), 4u);
    img.Free();
}
