/*
 * Checks the print geometry as plain calculations, with fixed numbers in and exact rectangles out.
 * It covers the layout table (names, kinds, list order, picture slots, default layouts), the
 * preview frame for a measured page, page counts and correction of the range fields, and the page
 * button states and page texts. Composed pages are checked as cells and text boxes measured in
 * page heights, which are then turned into pixels with fitting, insets, shadows, borders and crop
 * marks. The mosaic's poster pages are checked last. The expected values pin the rounding of every
 * step, so a change to how any of these functions rounds shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "output/PrintGeometry.h"

using namespace output;
using platform::Rect;

namespace {

// Every item reports the same proportions, and each caption names its own item, so a test can tell
// which item a text box was taken from. pageAspect keeps ComposeInput's default, which the tests
// read back from the input.
ComposeInput input(int layout, int itemCount, float proportions, int firstItem = 0)
{
    ComposeInput in;
    in.layout = layout;
    in.itemCount = itemCount;
    in.firstItem = firstItem;
    in.proportions = [proportions](int) { return proportions; };
    in.caption = [](int item) { return "caption " + std::to_string(item); };
    in.title = "Beach";
    return in;
}

// Copies the rotation flags into ints, so vectors of 0 and 1 compare and print simply.
std::vector<int> turnedCells(const ComposedPage& page)
{
    return std::vector<int>(page.cellRotated.begin(), page.cellRotated.end());
}

}  // namespace

TEST(PrintLayoutTable, NamesKindsAndListOrder)
{
    EXPECT_STREQ(GetLayoutName(kAlbumLandscapeTwo), "2 per page -- landscape");
    EXPECT_STREQ(GetLayoutName(kPicturesWallet), "Wallet   (9 per page)");
    EXPECT_STREQ(GetLayoutName(kMosaicFourAcross), "4 pages across");
    // 16 is one past the last layout, since the slot loop below covers layouts 0 to 15.
    EXPECT_STREQ(GetLayoutName(16), "Invalid Layout");
    EXPECT_STREQ(GetLayoutName(-3), "Invalid Layout");
    EXPECT_EQ(LayoutKind(40), kPrintNone);

    // The album list shows portrait and landscape of one picture before those of two.
    EXPECT_EQ(LayoutsOfKind(kPrintAlbum), (std::vector<int>{0, 2, 1, 3, 4}));
    EXPECT_EQ(LayoutsOfKind(kPrintPictures), (std::vector<int>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(LayoutsOfKind(kPrintMosaic), (std::vector<int>{12, 13, 14, 15}));
    // Position 4 is past the four mosaic layouts, so it gives -1.
    EXPECT_EQ(LayoutAtPosition(kPrintMosaic, 4), -1);

    // Every layout has a picture slot of its own: list position plus 0, 5 or 12.
    std::vector<int> slots;
    // Album layouts take their list position as their slot, so layouts 1 and 2 trade places.
    // Pictures and mosaic layouts keep their own numbers.
    for (int layout = 0; layout < kLayoutCount; ++layout)
        slots.push_back(PictureSlot(layout));
    EXPECT_EQ(slots, (std::vector<int>{0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(PictureSlot(16), -1);
}

TEST(PrintLayoutTable, DefaultLayoutByKindAndItemCount)
{
    struct Case {
        int kind;
        int items;
        const char* name;
    };
    const Case cases[] = {
        {kPrintAlbum, 0, "1 per page -- landscape"},   {kPrintAlbum, 1, "1 per page -- landscape"},
        {kPrintAlbum, 2, "2 per page -- landscape"},   {kPrintAlbum, 40, "2 per page -- landscape"},
        {kPrintPictures, 7, "1 per page"},             {kPrintMosaic, 7, "1 page"},
    };
    // No items picks the same album layout as one item, and two or more items pick two per page.
    // Pictures and mosaic are checked with seven items only.
    for (const Case& c : cases)
        EXPECT_STREQ(GetLayoutName(DefaultLayout(c.kind, c.items)), c.name) << c.kind << " " << c.items;
}

TEST(MeasurePage, PreviewFrameFollowsThePage)
{
    struct Case {
        const char* name;
        int width;
        int height;
        Rect frame;
    };
    const Case cases[] = {
        {"the frame's own shape", 275, 358, {635, 69, 910, 427}},
        {"Letter less quarter-inch margins", 4800, 6300, {636, 69, 909, 427}},
        {"A4 less printer margins", 4660, 6716, {648, 69, 897, 427}},
        {"square page widens both ways", 600, 600, {594, 69, 951, 427}},
        {"not measured", -1, -1, {635, 69, 910, 427}},
    };
    // The frame always spans y 69 to 427 (358 tall) and its width follows the page's shape. For
    // Letter, 358 × 4800 / 6300 ≈ 272.8 rounds to 273, giving 636 to 909. An unmeasured page keeps
    // the default frame, 275 wide.
    for (const Case& c : cases) {
        const PageMeasure m = MeasurePage(c.width, c.height);
        EXPECT_EQ(m.previewRect, c.frame) << c.name;
        // pageAspect is taken from the rounded frame, not from the page size itself.
        EXPECT_FLOAT_EQ(m.pageAspect, float(c.frame.width()) / float(c.frame.height())) << c.name;
    }
}

TEST(PageRange, ItemsPerPageAndPageCount)
{
    struct Case {
        int kind;
        int layout;
        int items;
        int perPage;
        int pages;
    };
    // Five items at two a page give 3 pages, and no items give 0 pages. All in one holds every
    // item on one page. A mosaic counts one item a page and makes as many pages as its across
    // number squared (2 across gives 4, 4 across gives 16), whatever the item count.
    const Case cases[] = {
        {kPrintAlbum, kAlbumPortraitTwo, 5, 2, 3},  {kPrintAlbum, kAlbumLandscapeTwo, 4, 2, 2},
        {kPrintAlbum, kAlbumPortraitOne, 5, 1, 5},  {kPrintAlbum, kAlbumLandscapeTwo, 0, 2, 0},
        {kPrintPictures, kPicturesAllInOne, 10, 10, 1}, {kPrintPictures, kPicturesWallet, 6, 1, 6},
        {kPrintMosaic, kMosaicOnePage, 3, 1, 1},    {kPrintMosaic, kMosaicTwoAcross, 3, 1, 4},
        {kPrintMosaic, kMosaicFourAcross, 1, 1, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemsPerPage(c.kind, c.layout, c.items), c.perPage) << c.layout;
        EXPECT_EQ(PageCount(c.kind, c.layout, c.items), c.pages) << c.layout;
    }
}

TEST(PageRange, FieldsAsTheirHandlersLeaveThem)
{
    struct Case {
        const char* typed;
        bool end;
        int pageCount;
        int printFrom;
        const char* shown;
    };
    // 03 is within range and stays as typed. The eleven-digit entry is held at the 16 pages
    // instead of overflowing. x2 has no leading digit and is cleared.
    const Case cases[] = {
        {"0", false, 3, 1, "1"},   // Start 0 shows 1
        {"4", true, 3, 1, "3"},    // 5 items at two a page: End rejects 4
        {"4", false, 3, 1, "3"},   {"2x", true, 3, 1, "2"}, {"x2", false, 3, 1, ""},
        {"1", true, 3, 2, "2"},    {"", true, 3, 1, ""},    {"03", false, 3, 1, "03"},
        {"99999999999", true, 16, 1, "16"},
    };
    for (const Case& c : cases) {
        const std::string shown =
            c.end ? CorrectedEndField(c.typed, c.pageCount, c.printFrom) : CorrectedStartField(c.typed, c.pageCount);
        EXPECT_EQ(shown, c.shown) << c.typed << (c.end ? " end" : " start");
    }
    // FieldValue reads the leading digits only, and gives 0 when there are none.
    EXPECT_EQ(FieldValue("12ab"), 12);
    EXPECT_EQ(FieldValue("ab"), 0);
}

TEST(PageRange, PageButtons)
{
    struct Case {
        const char* name;
        int kind;
        int layout;
        int first;
        int items;
        int poster;
        PageButtons states;
    };
    // States are {previous, next}. For the mosaic, the fifth field is the poster page, counted
    // from 1: page 1 of 4 has only next, and page 9 of 9 has only previous.
    const Case cases[] = {
        {"album two a page, first page", kPrintAlbum, kAlbumPortraitTwo, 0, 5, 1, {false, true}},
        {"album two a page, last page", kPrintAlbum, kAlbumPortraitTwo, 4, 5, 1, {true, false}},
        {"album one a page, middle", kPrintAlbum, kAlbumPortraitOne, 2, 5, 1, {true, true}},
        {"all in one page", kPrintPictures, kPicturesAllInOne, 0, 5, 1, {false, false}},
        {"pictures, last", kPrintPictures, kPicturesWallet, 4, 5, 1, {true, false}},
        {"poster first of four", kPrintMosaic, kMosaicTwoAcross, 0, 5, 1, {false, true}},
        {"poster last of nine", kPrintMosaic, kMosaicThreeAcross, 0, 5, 9, {true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageButtonStates(c.kind, c.layout, c.first, c.items, c.poster), c.states) << c.name;
}

TEST(PageTexts, AlbumTitleDateAndPageNumber)
{
    // The topic is followed by a space, the month padded to two characters, a slash and the day
    // padded to two. An empty topic still keeps the space.
    EXPECT_EQ(DefaultAlbumTitle("Beach", 5, 7, 2024), "Beach  5/ 7/2024");
    EXPECT_EQ(DefaultAlbumTitle("Trip", 12, 25, 2023), "Trip 12/25/2023");
    EXPECT_EQ(DefaultAlbumTitle("", 1, 10, 2004), "  1/10/2004");
    EXPECT_EQ(DateText(1715040000), "5/7/2024");  // 2024-05-07 00:00 UTC
    // The page number is firstItem divided by the cells a page, plus one: 5 / 2 + 1 = 3.
    EXPECT_EQ(PageNumberText(5, 2), "3");
    EXPECT_EQ(PageNumberText(4, 1), "5");
    EXPECT_EQ(PageNumberText(3, 0), "4");  // no cells counts as one
}

TEST(Compose, AllInOnePageGrid)
{
    struct Case {
        int items;
        int side;
    };
    // 4 pictures use 3 x 3, not 2 x 2; more than 400 pictures still all print.
    const Case cases[] = {{1, 2}, {4, 3}, {10, 4}, {401, 21}, {1000, 32}};
    for (const Case& c : cases) {
        ComposeInput in = input(kPicturesAllInOne, c.items, 0.75f);
        const ComposedPage page = ComposePage(in);
        ASSERT_EQ(page.cellCount(), c.items) << c.items;
        EXPECT_TRUE(page.cellShowsOwnItem);
        const float w = in.pageAspect;
        const float n = float(c.side);
        // The last cell lies in the grid square of its index.
        const int k = c.items - 1;
        const FRect& area = page.pictureAreas.back();
        EXPECT_NEAR(area.left, w * float(k % c.side) / n + 0.02f * w, 1e-5) << c.items;
        EXPECT_NEAR(area.top, float(k / c.side) / n + 0.02f, 1e-5) << c.items;
        EXPECT_NEAR(area.right - area.left, w / n - 0.04f * w, 1e-5) << c.items;
    }
}

TEST(Compose, TwoPerPageCells)
{
    const float w = kDefaultPageAspect;
    // A square picture: two cells 0.485 of the page tall, centred across the page.
    ComposedPage square = ComposePage(input(kPicturesTwo, 1, 1.0f));
    ASSERT_EQ(square.cellCount(), 2);
    EXPECT_EQ(square.cells[0], (FRect{(w - 0.485f) * 0.5f, 0.0f, (w - 0.485f) * 0.5f + 0.485f, 0.485f}));
    EXPECT_EQ(square.cells[1], (FRect{(w - 0.485f) * 0.5f, 0.515f, (w - 0.485f) * 0.5f + 0.485f, 1.0f}));
    EXPECT_EQ(turnedCells(square), (std::vector<int>{0, 0}));

    // A tall picture is turned; once turned it is too wide for 0.485 and spans the width.
    ComposedPage tall = ComposePage(input(kPicturesTwo, 1, 0.5f));
    EXPECT_EQ(turnedCells(tall), (std::vector<int>{1, 1}));
    EXPECT_EQ(tall.cells[0], (FRect{0.0f, 0.0f, w, w / 2.0f}));
    EXPECT_EQ(tall.cells[1], (FRect{0.0f, 1.0f - w / 2.0f, w, 1.0f}));
}

TEST(Compose, WhichCellsTurn)
{
    struct Case {
        const char* name;
        int layout;
        float proportions;
        std::vector<int> turned;
    };
    const Case cases[] = {
        {"3.5 x 5, portrait: third cell", kPicturesThreeSmall, 0.75f, {0, 0, 1}},
        {"3.5 x 5, landscape: first two", kPicturesThreeSmall, 1.5f, {1, 1, 0}},
        {"4 x 6, portrait", kPicturesThreeLarge, 0.6f, {0, 0, 1}},
        {"1 per page, landscape", kPicturesOne, 1.5f, {1}},
        {"1 per page, portrait", kPicturesOne, 0.7f, {0}},
        {"4 per page, landscape", kPicturesFour, 1.33f, {1, 1, 1, 1}},
        {"album landscape layouts turn", kAlbumLandscapeTwo, 1.5f, {1, 1}},
        {"album portrait layouts do not", kAlbumPortraitTwo, 1.5f, {0, 0}},
        {"panorama", kAlbumPanorama, 3.0f, {1}},
    };
    // Two items are passed, but the number of cells, and so of flags, comes from the layout: one
    // per page gives one flag and four per page gives four.
    for (const Case& c : cases)
        EXPECT_EQ(turnedCells(ComposePage(input(c.layout, 2, c.proportions))), c.turned) << c.name;
}

TEST(Compose, ProportionsThatCannotBeDividedByAreSquare)
{
    // Zero, negative, NaN and infinite proportions must still give finite cells of positive size
    // in every layout tried.
    const float bad[] = {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float p : bad) {
        for (int layout : {kPicturesOne, kPicturesTwo, kPicturesThreeSmall, kPicturesAllInOne}) {
            const ComposedPage page = ComposePage(input(layout, 3, p));
            ASSERT_GT(page.cellCount(), 0);
            for (const FRect& r : page.cells) {
                EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.bottom)) << layout;
                EXPECT_GT(r.right, r.left) << layout;
                EXPECT_GT(r.bottom, r.top) << layout;
            }
        }
    }
}

TEST(Compose, AlbumPagesAndTheirTexts)
{
    // A two-a-page album starts its page at the even item.
    ComposedPage page = ComposePage(input(kAlbumPortraitTwo, 5, 1.5f, 3));
    EXPECT_EQ(page.pageFirstItem, 2);
    ASSERT_EQ(page.textBoxes.size(), 4u);
    const int kinds[] = {PrintTextBox::kTitle, PrintTextBox::kFirstCaption, PrintTextBox::kSecondCaption,
                         PrintTextBox::kPageNumber};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(page.textBoxes[i].kind, kinds[i]);
    EXPECT_EQ(page.textBoxes[0].text, "Beach");
    EXPECT_EQ(page.textBoxes[1].text, "caption 2");
    EXPECT_EQ(page.textBoxes[2].text, "caption 3");

    // The last page of an odd album has no item for its second caption.
    page = ComposePage(input(kAlbumPortraitTwo, 5, 1.5f, 4));
    EXPECT_EQ(page.textBoxes[2].text, "");

    // Grid units become fractions of the page height, x stretched by the page's aspect.
    ComposeInput one = input(kAlbumPortraitOne, 1, 1.0f);
    page = ComposePage(one);
    const float w = one.pageAspect;
    // The one-per-page grid is 203 units across and 264 down. The cell runs from 25 to 196 across,
    // multiplied by w, and from 38 to 208 down.
    EXPECT_EQ(page.cells[0], (FRect{w * 25 / 203, 38.0f / 264, w * 196 / 203, 208.0f / 264}));
    ASSERT_EQ(page.textBoxes.size(), 3u);
    EXPECT_EQ(page.textBoxes[2].flags, textflags::Right | textflags::VCenter);

    // No items compose no cells, and neither does a mosaic layout.
    EXPECT_EQ(ComposePage(input(kAlbumPortraitOne, 0, 1.0f)).cellCount(), 0);
    EXPECT_EQ(ComposePage(input(kMosaicOnePage, 3, 1.0f)).cellCount(), 0);
}

TEST(PagePixels, CellEdgesMatchTheCellSize)
{
    PageScale s;
    s.scale = 358;
    // Edges 35 and 107 would make 72 pixels where the cell is 71.6 wide: the right edge moves.
    EXPECT_EQ(ToPixels({0.1f, 0.1f, 0.3f, 0.3f}, s), (Rect{35, 35, 107, 107}));
    // CellToPixels truncates the width instead (71.6 becomes 71) and adds it to the left edge: 35
    // + 71 = 106.
    EXPECT_EQ(CellToPixels({0.1f, 0.1f, 0.3f, 0.3f}, s), (Rect{35, 35, 106, 106}));
    s.originX = 620;
    s.originY = 54;
    // The origin is added to each edge: 620 + 0.5 × 358 = 799, and 54 + 0.25 × 358 = 143.5, which
    // truncates to 143.
    EXPECT_EQ(ToPixels({0.0f, 0.0f, 0.5f, 0.25f}, s), (Rect{620, 54, 799, 143}));
}

TEST(PagePixels, PictureModeFitting)
{
    struct Case {
        const char* name;
        float a;
        Rect cell;
        Rect area;
        Fitted fitted;
    };
    // In the second case the 1.5 picture is 100 tall, so 150 wide and centred: 25 to 175. In the
    // third, 200 wide gives 66 tall and (100 − 66) / 2 = 17, so it spans 27 to 93. In the fifth,
    // the 50 × 100 picture is centred in the 80-wide area: 15 to 65.
    const Case cases[] = {
        {"landscape into a portrait cell turns", 1.5f, {0, 0, 100, 150}, {0, 0, 100, 150}, {{0, 0, 100, 150}, true}},
        {"landscape into a landscape cell", 1.5f, {0, 0, 200, 100}, {0, 0, 200, 100}, {{25, 0, 175, 100}, false}},
        {"wide landscape fills the width", 3.0f, {10, 10, 210, 110}, {10, 10, 210, 110}, {{10, 27, 210, 93}, false}},
        {"portrait into a landscape cell turns", 0.5f, {0, 0, 200, 100}, {0, 0, 200, 100}, {{0, 0, 200, 100}, true}},
        {"centred in the area, not the cell", 0.5f, {0, 0, 50, 100}, {0, 0, 80, 100}, {{15, 0, 65, 100}, false}},
        {"square into square", 1.0f, {5, 5, 45, 45}, {5, 5, 45, 45}, {{5, 5, 45, 45}, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPictureCell(c.a, c.cell, c.area), c.fitted) << c.name;
}

TEST(PagePixels, AlbumFittingAndInset)
{
    struct Fit {
        const char* name;
        int layout;
        float a;
        bool turned;
        Rect cell;
        float ratio;
        Rect fitted;
    };
    // On an upright page a 1.5 picture in a 300 square is 300 × 200, centred at y 50 to 250. On a
    // turned page its long side runs down instead. The turned panorama at 3.0 is held by the 230
    // height: 230 / 3 ≈ 76 wide, from 12 to 88.
    const Fit fits[] = {
        {"wide picture on an upright page", kAlbumPortraitOne, 1.5f, false, {0, 0, 300, 300}, 1.0f, {0, 50, 300, 250}},
        {"wide picture on a turned page", kAlbumLandscapeOne, 1.5f, true, {0, 0, 300, 300}, 1.0f, {50, 0, 250, 300}},
        {"tall picture on an upright page", kAlbumPortraitOne, 0.5f, false, {0, 0, 300, 300}, 1.0f, {75, 0, 225, 300}},
        {"tall picture on a turned page", kAlbumLandscapeOne, 0.5f, true, {0, 0, 300, 300}, 1.0f, {0, 75, 300, 225}},
        {"panorama across its tall cell", kAlbumPanorama, 3.0f, true, {0, 0, 100, 230}, 0.435f, {12, 0, 88, 230}},
        {"panorama of a short picture", kAlbumPanorama, 2.0f, true, {0, 0, 100, 230}, 0.435f, {0, 15, 100, 215}},
    };
    for (const Fit& f : fits)
        EXPECT_EQ(FitAlbumCell(f.layout, f.a, f.turned, f.cell, f.ratio), f.fitted) << f.name;

    // PrinterScale(6300) gives a 10-pixel border and a 38-pixel shadow. The border takes 10 off
    // every side. The shadow takes 38 off the right, and off the bottom, or the top when turned.
    const PageScale printer = PrinterScale(6300);
    struct Inset {
        const char* name;
        AlbumOptions o;
        bool turned;
        Rect inset;
    };
    const Rect cell{100, 100, 500, 500};
    const Inset insets[] = {
        {"border", {true, false}, false, {110, 110, 490, 490}},
        {"border and shadow", {true, true}, false, {110, 110, 462, 462}},
        {"border and shadow, turned", {true, true}, true, {110, 138, 462, 490}},
        {"shadow", {false, true}, false, {100, 100, 462, 462}},
        {"shadow, turned", {false, true}, true, {100, 138, 462, 500}},
        {"neither", {false, false}, false, {100, 100, 500, 500}},
    };
    for (const Inset& i : insets)
        EXPECT_EQ(InsetAlbumCell(cell, i.turned, i.o, printer), i.inset) << i.name;
}

TEST(PagePixels, ShadowBorderAndCropMarkWidths)
{
    const PageScale printer = PrinterScale(6300);
    const PageScale preview = PreviewScale(kDefaultPreviewRect);
    EXPECT_EQ(printer.scale, 6300.0f);
    EXPECT_EQ(preview.scale, 358.0f);
    EXPECT_EQ(preview.originX, 635.0f);
    struct Widths {
        const PageScale& s;
        int border, shadow, offset, gap, length;
    };
    // The preview scale is the default frame's height, 358, and its origin is the frame's left
    // edge, 635.
    for (const Widths& w : {Widths{printer, 10, 38, 50, 60, 28}, Widths{preview, 4, 8, 10, 2, 2}}) {
        EXPECT_EQ(w.s.borderWidth, w.border);
        EXPECT_EQ(w.s.shadowWidth, w.shadow);
        EXPECT_EQ(w.s.shadowOffset, w.offset);
        EXPECT_EQ(w.s.cropMarkGap, w.gap);
        EXPECT_EQ(w.s.cropMarkLength, w.length);
    }

    const Rect p{100, 200, 500, 600};
    const Frame upright = ShadowAndBorder(p, false, {true, true}, printer);
    // The upright shadow is two strips 38 thick, below and to the right of the picture, each
    // starting 50 in from the picture's corner. The border is four strips 10 wide around the
    // picture.
    EXPECT_EQ(upright.shadow, (std::vector<Rect>{{150, 600, 538, 638}, {500, 250, 538, 638}}));
    EXPECT_EQ(upright.border,
              (std::vector<Rect>{{90, 190, 510, 200}, {90, 200, 100, 610}, {100, 600, 510, 610}, {500, 200, 510, 600}}));
    const Frame turned = ShadowAndBorder(p, true, {false, true}, printer);
    // Turned, the shadow strips go above the picture instead of below. With the border off, no
    // border strips are made.
    EXPECT_EQ(turned.shadow, (std::vector<Rect>{{150, 162, 538, 200}, {500, 162, 538, 550}}));
    EXPECT_TRUE(turned.border.empty());

    // Each stroke starts at the corner of the picture grown by the gap and runs outward.
    EXPECT_EQ(CropMarks(p, printer), (std::vector<Rect>{{13, 140, 41, 141},
                                                        {40, 113, 41, 141},
                                                        {560, 140, 588, 141},
                                                        {560, 113, 561, 141},
                                                        {13, 660, 41, 661},
                                                        {40, 660, 41, 688},
                                                        {560, 660, 588, 661},
                                                        {560, 660, 561, 688}}));
    // Preview marks use a gap of 2 and a length of 2: the corner at x 98 gives a stroke from 97 to
    // 99.
    EXPECT_EQ(CropMarks(p, preview)[0], (Rect{97, 198, 99, 199}));
}

TEST(PagePixels, TextBoxesAtPrinterAndPreviewScale)
{
    const FRect box{0.1f, 0.5f, 0.3f, 0.55f};
    // At scale 1 the box is multiplied by the page height: 0.1 × 6300 = 630 and 0.55 × 6300 =
    // 3465.
    EXPECT_EQ(TextBoxPixels(box, 1.0f, 6300), (Rect{630, 3150, 1890, 3465}));
    EXPECT_EQ(TextBoxPixels(box, kPreviewTextScale, 6300), (Rect{144, 724, 434, 796}));
}

TEST(Poster, PagesOfThePoster)
{
    EXPECT_EQ(GetPagesAcross(kMosaicOnePage), 1);
    EXPECT_EQ(GetPagesAcross(kMosaicFourAcross), 4);
    // A layout that is not a mosaic has no pages across and gives -1.
    EXPECT_EQ(GetPagesAcross(kPicturesOne), -1);

    const Rect canvas{0, 0, 200, 300};
    // Poster pages are counted from 1 in row order. With two across, the 200 × 300 canvas splits
    // into four pages of 100 × 150.
    EXPECT_EQ(GetPosterPageRect(canvas, 1, 2), (Rect{0, 0, 100, 150}));
    EXPECT_EQ(GetPosterPageRect(canvas, 2, 2), (Rect{100, 0, 200, 150}));  // top right
    EXPECT_EQ(GetPosterPageRect(canvas, 3, 2), (Rect{0, 150, 100, 300}));  // bottom left
    EXPECT_EQ(GetPosterPageRect(kMosaicSourceRect, 9, 3), (Rect{151, 325, 197, 385}));
    // Page 3 of three across is the top-right cell. The 10-pixel side truncates to cells of 3
    // pixels, so it spans 6 to 9.
    EXPECT_EQ(PosterMarker({0, 0, 10, 10}, 3, 3), (Rect{6, 0, 9, 3}));

    // A range of pages counted from 1 becomes page indices counted from 0: pages 2 to 3 give 1 and
    // 2.
    EXPECT_EQ(PosterPagesInRange(3, 3, 2, 3), (std::vector<int>{1, 2}));
    EXPECT_EQ(PosterPagesInRange(2, 2, 1, 4), (std::vector<int>{0, 1, 2, 3}));
    // Job names count pages from 1, so index 15 is page 16.
    EXPECT_EQ(PosterJobName(0), "Photo mosaic page:1");
    EXPECT_EQ(PosterJobName(15), "Photo mosaic page:16");

    EXPECT_EQ(DefaultTileSize(kMosaicOnePage), 128);
    EXPECT_EQ(DefaultTileSize(kMosaicTwoAcross), 256);
    EXPECT_EQ(DefaultTileSize(kMosaicOnePage) / kPreviewTileDivisor, 8);
    EXPECT_EQ(DefaultTileSize(kMosaicThreeAcross) / kPreviewTileDivisor, 16);
}

TEST(Poster, SourcePictureAndCanvas)
{
    const Rect s = kMosaicSourceRect;  // 140 x 180
    // The source rectangle spans x 58 to 198 and y 205 to 385. A 2.0 picture there is 140 × 70,
    // centred at (180 − 70) / 2 = 55, so it spans 260 to 330.
    EXPECT_EQ(FitMosaicSource(2.0f, s), (Rect{58, 260, 198, 330}));
    EXPECT_EQ(FitMosaicSource(0.5f, s), (Rect{83, 205, 173, 385}));
    // The whole poster of 2 x 2 pages keeps the picture's shape, centred, whatever the shape of
    // the source rectangle: the preview's pages and the printer's take the same parts of it.
    struct Case {
        const char* name;
        float a;
        int n, pw, ph;
        Rect placed;
    } const cases[] = {
        {"landscape on preview pages", 2.0f, 2, 273, 358, {0, 221, 546, 494}},
        {"landscape on printer pages", 2.0f, 2, 1020, 1320, {0, 810, 2040, 1830}},
        {"portrait on one page", 0.5f, 1, 1020, 1320, {180, 0, 840, 1320}},
        {"square on three across", 1.0f, 3, 1020, 1320, {0, 450, 3060, 3510}},
    };
    // The poster is n × pw by n × ph. For the landscape on preview pages it is 546 × 716, and a
    // 2.0 picture is 546 × 273, centred at (716 − 273) / 2 ≈ 221. The square on three across gets
    // (3960 − 3060) / 2 = 450.
    for (const Case& c : cases)
        EXPECT_EQ(PosterPicturePlacement(c.a, c.n, c.pw, c.ph), c.placed) << c.name;
}
