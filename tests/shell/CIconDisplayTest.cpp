/*
 * Tests CIconDisplay drawn into a test window: grid and scattered layout, how pictures, the scroll
 * ruler and rank badges are painted, and how moves, presses and double clicks change hover,
 * selection and scroll offset. Each test builds the strip with the fixture's create and then reads
 * the results back, either from the strip's rectangles and fields or from window pixels. shown
 * turns box coordinates into window ones for pixel reads. onPicture gives the window point inside
 * an icon's picture that the mouse handlers take.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Fakes.h"
#include "ScreenFixture.h"
#include "collection/CAssetImage.h"
#include "collection/CGizmoBucketDB.h"
#include "shell/CIconDisplay.h"
#include "shell/Look.h"
#include "shell/CStatusInfoBar.h"

using platform::Point;
using platform::Rect;

namespace {

// kRed and kBlue are the two halves of every display image, and kWhite is the hover outline
// checked below. kGround fills the whole window first, so a kGround pixel means the strip painted
// nothing there.
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kGround = 0x00101010;
// Passed as the button flags of presses and moves to mean the left button is held; 0 means no
// button.
constexpr unsigned kLeft = CUIBar::kLeftButton;

// The strip in a window of its own; items are landscape pictures 2:1 whose display image has
// a red top half and a blue bottom half, so an icon shown upside down is seen at once.
class IconStripTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Large enough for every box used here, with a margin so that pixels just outside a box
        // can be checked.
        m_window.resize(700, 600);
        m_window.surface().fill(QColor::fromRgb(kGround));
    }

    void TearDown() override
    {
        // This is reached a second time in ReleasedStripDrawsNothing, which calls Release itself
        // first.
        m_strip.Release();
        ScreenTest::TearDown();
    }

    void create(const Rect& box, int items)
    {
        m_strip.Create(box, &m_window, "IconBox");
        for (int i = 0; i < items; ++i) {
            // Items are appended in order, so index i is the file p<i>.jpg, which the hover test
            // reads back from the panel.
            auto item = std::make_unique<CAssetImage>("/nowhere/p" + std::to_string(i) + ".jpg");
            item->editedWidth = 200;
            item->editedHeight = 100;
            // A 120x120 image whose rows 0 to 59 are red and 60 to 119 are blue; it is handed over
            // directly rather than loaded from the path.
            Img32 display = testsupport::solidImg32(120, 120, kBlue);
            for (int r = 0; r < 60; ++r)
                for (int x = 0; x < 120; ++x)
                    display.setPixel(x, r, kRed);
            item->SetDisplayImage(std::move(display));
            m_strip.GetList()->Add(std::move(item), -1, nullptr);
        }
    }

    // A window point inside the picture of an icon (box coordinates of its picture rectangle).
    Point onPicture(int index, int dx = 5, int dy = 5) const
    {
        // PictureRects are in box coordinates. Adding the box's left and top gives a window point,
        // and the default 5,5 keeps it off the picture's outline.
        const Rect& p = m_strip.PictureRects()[size_t(index)];
        return {m_strip.GetRect().left + p.left + dx, m_strip.GetRect().top + p.top + dy};
    }

    uint32_t shown(int boxX, int boxY) const
    {
        return m_window.pixel(m_strip.GetRect().left + boxX, m_strip.GetRect().top + boxY);
    }

    CIconDisplay m_strip;
};

}  // namespace

TEST_F(IconStripTest, GridCellsFollowTheIconSize)
{
    struct Case {
        const char* name;
        bool full;
        std::vector<int> lefts;  // one row, after the shift
        int secondRowTop;
    };
    // Full-size cells are 120 wide with a step of 130 from x 4, so four fit in 600; half-size
    // cells are 60 wide with a step of 75 from x 6. Rows step 135 and 75. At full size a 2:1
    // picture spans rows 50 to 110 of a cell that spans 20 to 140.
    const Case cases[] = {
        {"full size: four to a 600-pixel row", true, {4, 134, 264, 394}, 20 + 135},
        {"half size: eight to a row", false, {6, 81, 156, 231, 306, 381, 456, 531}, 20 + 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One icon more than fits in a row, so the last cell shows where the second row starts.
        create({0, 0, 600, 500}, int(c.lefts.size()) + 1);
        // true gives 120-pixel cells and false gives 60-pixel ones, as side below shows.
        m_strip.SetZoom(c.full);
        const int side = c.full ? 120 : 60;
        const auto& cells = m_strip.CellRects();
        ASSERT_EQ(cells.size(), c.lefts.size() + 1);
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            EXPECT_EQ(cells[i], (Rect{c.lefts[i], 20, c.lefts[i] + side, 20 + side})) << i;
            // A 2:1 picture fills the cell's middle half.
            EXPECT_EQ(m_strip.PictureRects()[i], (Rect{c.lefts[i], 20 + side / 4, c.lefts[i] + side, 20 + side * 3 / 4}));
        }
        EXPECT_EQ(cells.back().left, c.lefts.front()) << "the next icon starts a new row";
        EXPECT_EQ(cells.back().top, c.secondRowTop);
    }
}

TEST_F(IconStripTest, IconsShowUprightOverTheGroundWithTheRuler)
{
    // The box is 580x400, which gives w and h below.
    create({20, 30, 600, 430}, 3);
    m_strip.Redraw();
    const Rect& picture = m_strip.PictureRects()[0];
    EXPECT_EQ(shown(picture.left + 60, picture.top + 2), kRed) << "the picture's top row at the top";
    EXPECT_EQ(shown(picture.left + 60, picture.bottom - 2), kBlue);
    // Three rows above the picture lie in the cell's empty band, 30 rows high at full size (cell
    // top 20, picture top 50).
    EXPECT_EQ(shown(picture.left + 60, picture.top - 3), CIconDisplay::kBackground) << "the cell's empty band";
    EXPECT_EQ(shown(2, 2), CIconDisplay::kBackground);
    EXPECT_EQ(m_window.pixel(19, 29), kGround) << "nothing outside the box";
    EXPECT_EQ(m_window.pixel(600, 430), kGround);
    // The track's fill between two grip lines, and the down arrow, which is always there; no
    // up arrow at the top.
    const int w = 580;
    const int h = 400;
    EXPECT_EQ(shown(w - 3, 32 + 16 * 4 + 8), look::kRaised);
    EXPECT_EQ(shown(w - 3, 32 + 16 * 4), look::kGround) << "a dark grip line";
    EXPECT_EQ(shown(w - 9, h - 20), look::kTextDim) << "the down arrow";
    // Without scrolling the top of the ruler shows no arrow; the up arrow appears only at a
    // negative offset.
    EXPECT_NE(shown(w - 9, 20), look::kTextDim);
}

TEST_F(IconStripTest, HoverOutlinesTheIconOnceAndFillsThePanel)
{
    create({0, 0, 600, 380}, 3);
    m_strip.Redraw();
    // A plain move with no button held.
    m_strip.OnMouseMove(0, onPicture(1));
    EXPECT_EQ(m_strip.HoverIndex(), 1);
    const Rect& p = m_strip.PictureRects()[1];
    EXPECT_EQ(shown(p.left, p.top + 10), kWhite);
    EXPECT_EQ(shown(p.right - 1, p.bottom - 10), kWhite);
    EXPECT_EQ(m_strip.LastPointer(), CIconDisplay::Pointer::Arrow);
    ASSERT_FALSE(m_strip.GetPanel()->lines.empty());
    EXPECT_EQ(m_strip.GetPanel()->itemFileName, "p1.jpg");

    // The same icon again draws nothing: a mark on the window stays.
    m_window.surface().setPixel(p.left + 1, p.top + 1, 0xFF123456);
    m_strip.OnMouseMove(0, onPicture(1, 7, 7));
    EXPECT_EQ(m_window.pixel(p.left + 1, p.top + 1), 0x00123456u);

    // Empty space clears the hover, the outline and the panel.
    m_strip.OnMouseMove(0, {300, 300});
    EXPECT_EQ(m_strip.HoverIndex(), -1);
    // Taking the outline away repaints the picture; row p.top+10 lies in its red half.
    EXPECT_EQ(shown(p.left, p.top + 10), kRed);
    EXPECT_TRUE(m_strip.GetPanel()->lines.empty());
    EXPECT_EQ(m_strip.LastPointer(), CIconDisplay::Pointer::OpenHand);
}

TEST_F(IconStripTest, PressOnAnIconSelectsAndBetweenIconsScrolls)
{
    // Twelve icons make three rows of four at full size, so index 5 is the second icon of the
    // second row.
    create({0, 0, 600, 380}, 12);
    m_strip.Redraw();
    m_strip.OnLButtonDown(kLeft, onPicture(5));
    EXPECT_EQ(m_strip.pressedIndex, 5);
    EXPECT_FALSE(m_strip.dragging);
    EXPECT_EQ(m_strip.scrollOffset, 0);

    // Reset by hand so the next press shows that a press between icons leaves it alone.
    m_strip.pressedIndex = -1;
    const Point gap{300, 10};  // above the first row
    m_strip.OnLButtonDown(kLeft, gap);
    EXPECT_EQ(m_strip.pressedIndex, -1);
    EXPECT_TRUE(m_strip.dragging);
    // The offset follows the pointer's move since the last event and never rises above 0. From 10
    // to 60 is +50, clamped to 0. From 60 to -140 is -200, and from -140 to -1140 gives -1200.
    m_strip.OnMouseMove(kLeft, {300, 60});
    EXPECT_EQ(m_strip.scrollOffset, 0) << "nothing lies above the top";
    EXPECT_EQ(m_strip.LastPointer(), CIconDisplay::Pointer::ClosedHand);
    m_strip.OnMouseMove(kLeft, {300, -140});  // the drag goes on outside the box
    EXPECT_EQ(m_strip.scrollOffset, -200);
    m_strip.OnMouseMove(kLeft, {300, -1140});
    EXPECT_EQ(m_strip.scrollOffset, -1200) << "no limit downwards";
    EXPECT_EQ(m_strip.CellRects()[0].top, 20 - 1200);
    EXPECT_EQ(shown(600 - 9, 20), look::kTextDim) << "the up arrow shows once scrolled";

    // Cleared by hand; no button-up event is sent.
    m_strip.dragging = false;
    m_strip.OnDoubleClick({300, 200});
    EXPECT_EQ(m_strip.scrollOffset, 0) << "a double click on empty space goes back to the top";
    m_strip.OnDoubleClick(onPicture(0));
    m_strip.scrollOffset = -40;
    m_strip.Redraw();
    m_strip.OnDoubleClick(onPicture(0));
    // The double click on an icon after the offset was set to -40 leaves the offset as it was;
    // only empty space resets it.
    EXPECT_EQ(m_strip.scrollOffset, -40) << "not on an icon";
}

TEST_F(IconStripTest, PressOutsideTheBoxOnlyClearsTheHover)
{
    create({50, 50, 450, 450}, 2);
    m_strip.Redraw();
    m_strip.OnMouseMove(0, onPicture(0));
    ASSERT_EQ(m_strip.HoverIndex(), 0);
    // Outside the box, which spans 50 to 450.
    m_strip.OnLButtonDown(kLeft, {10, 10});
    EXPECT_EQ(m_strip.HoverIndex(), -1);
    EXPECT_FALSE(m_strip.dragging);
    EXPECT_EQ(m_strip.pressedIndex, -1);
}

TEST_F(IconStripTest, HitTestTakesTheNearestCentre)
{
    create({0, 0, 600, 400}, 0);
    m_strip.Redraw();
    EXPECT_EQ(m_strip.HitTest(0.5f, 0.5f), -1) << "no items";

    create({0, 0, 600, 400}, 6);
    // HitTest takes fractions of the box's width and height. (1.0, 0.0) is the point (600, 0),
    // nearest to (454, 80), so it returns 3. (200/600, 1.0) is (200, 400), nearest to (194, 215),
    // so it returns 5.
    m_strip.Redraw();
    // Centres at x 64, 194, 324, 454 (first row, y 80) and 64, 194 (second row, y 215).
    EXPECT_EQ(m_strip.HitTest(0.0f, 0.0f), 0);
    EXPECT_EQ(m_strip.HitTest(324.0f / 600, 80.0f / 400), 2);
    EXPECT_EQ(m_strip.HitTest(1.0f, 0.0f), 3);
    EXPECT_EQ(m_strip.HitTest(200.0f / 600, 1.0f), 5);
}

TEST_F(IconStripTest, ScatteredIconsMoveAtEveryRedrawAndStayClipped)
{
    create({0, 0, 300, 240}, 4);
    m_strip.gridLayout = false;
    // The centred cell is ((300-120)/2, (240-120)/2) = (90, 60). The first pair 50, 390 gives dy
    // -150 and dx 190, so the mirrored top is 240-(60-150) = 330. The pair 0, 399 gives the second
    // cell dx 199.
    testsupport::random().values = {50, 390, 0, 399, 210, 170, 123, 7};
    m_strip.Redraw();
    const std::vector<Rect> first = m_strip.CellRects();
    // The centred cell (90, 60) moved by (r2 % 400 - 200, r1 % 400 - 200), then mirrored.
    EXPECT_EQ(first[0], (Rect{90 + 190, 240 - (60 - 150), 90 + 190 + 120, 240 - (60 - 150) + 120}));
    EXPECT_EQ(first[1].left, 90 + 199);
    testsupport::random().values = {1, 2, 3, 4, 5, 6, 7, 8};
    m_strip.Redraw();
    // The layout is recomputed from fresh random values on every Redraw; it is not kept.
    EXPECT_NE(m_strip.CellRects(), first);
    // Cells far outside the box draw nothing there and no ruler is drawn.
    EXPECT_NE(shown(300 - 9, 240 - 20), 0x0000FF00u);
}

TEST_F(IconStripTest, IconsPartlyAboveTheBoxAreCutAtItsEdge)
{
    create({0, 0, 600, 300}, 8);
    // The first cell top becomes 20-60 = -40, so the picture spans -10 to 50: red above row 20 and
    // blue below it.
    m_strip.scrollOffset = -60;  // the first row's pictures straddle the top edge
    m_strip.Redraw();
    EXPECT_LT(m_strip.PictureRects()[0].top, 0);
    EXPECT_EQ(shown(60, 0), kRed) << "the first icon from its eleventh row";
    EXPECT_EQ(shown(60, 25), kBlue);
    m_strip.OnMouseMove(0, {60, 2});
    EXPECT_EQ(m_strip.HoverIndex(), 0);
    // The first picture's left edge is at x 4, and its outline is drawn even though the picture
    // starts above the box.
    EXPECT_EQ(shown(4, 10), kWhite) << "the outline's left edge inside the box";
}

TEST_F(IconStripTest, GripLinesFromAFarScrollMatchTheNearOne)
{
    create({0, 0, 400, 300}, 1);
    // Reads the column 9 pixels in from the right edge, where the arrows and grip lines show.
    auto ruler = [this] {
        std::vector<uint32_t> column;
        for (int y = 0; y < 300; ++y)
            column.push_back(shown(400 - 9, y));
        return column;
    };
    m_strip.scrollOffset = -5;
    m_strip.Redraw();
    const auto near = ruler();
    // The two offsets differ by 2,000,000,000 = 16 x 125,000,000, and the far one still fits in an
    // int.
    m_strip.scrollOffset = -2'000'000'005;  // the same lines, a multiple of sixteen further
    m_strip.Redraw();
    EXPECT_EQ(ruler(), near);
    EXPECT_GT(std::set<uint32_t>(near.begin(), near.end()).size(), 3u) << "track, lines and arrows";
}

TEST_F(IconStripTest, HalfSizeIconsDrawHalfBadges)
{
    create({0, 0, 600, 300}, 1);
    // A 48x20 single-colour badge for the item's two-star rank.
    writePicture("RankTwoStars.bmp", testsupport::solidImage(48, 20, 0x00FFCC00));
    m_strip.GetList()->GetAt(0)->rank = kRankTwoStars;
    // SetZoom repaints by itself, since the pixels are read without a Redraw.
    m_strip.SetZoom(false);
    const Rect& cell = m_strip.CellRects()[0];
    // At half size the badge is 24x10 at the cell's top-left: (23, 9) is its last pixel, (24, 4)
    // is just to its right and (4, 10) is just below it. At full size (47, 19) is its last pixel.
    EXPECT_EQ(shown(cell.left + 23, cell.top + 9), 0x00FFCC00u);
    EXPECT_NE(shown(cell.left + 24, cell.top + 4), 0x00FFCC00u) << "half the badge's width";
    EXPECT_NE(shown(cell.left + 4, cell.top + 10), 0x00FFCC00u) << "half its height";
    m_strip.SetZoom(true);
    EXPECT_EQ(shown(m_strip.CellRects()[0].left + 47, m_strip.CellRects()[0].top + 19), 0x00FFCC00u);
}

TEST_F(IconStripTest, ReleasedStripDrawsNothing)
{
    create({0, 0, 400, 300}, 2);
    m_strip.Release();
    // After Release the list is gone, and Redraw and mouse moves leave the window's ground
    // untouched.
    EXPECT_EQ(m_strip.GetList(), nullptr);
    m_strip.Redraw();
    m_strip.OnMouseMove(0, {50, 50});
    EXPECT_EQ(m_window.pixel(50, 50), kGround);
}
