/*
 * Checks how CBucketDisplay lays out, scrolls, changes and draws its list of items in strip,
 * single and column modes, on the StripTest fixture's window. Attach's flags choose the mode and
 * whether drawing happens; Add, InsertAt and the cursor calls change the list and leave the cells
 * laid out again for the new count, and Draw paints a back buffer into the item area at the
 * current scroll position. The tests read the display's fields, such as cells, scrollPosition and
 * insertionCursor, right after the calls that set them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StripFixture.h"
#include "collection/CAssetBucketDB.h"
#include "platform/VirtualKeys.h"
#include "shell/CHelpSystem.h"

using platform::Rect;

using platform::Point;

namespace {

using striptests::StripTest;

// The usual work-area strip: 120 pixels of cells under a 738-pixel item area, scrolling on.
constexpr Rect kStripArea{10, 550, 750, 670};
// The item area starts one pixel inside the strip area on the left and top, at (11, 551), as the
// first test checks.
constexpr int kItemLeft = kStripArea.left + 1;
constexpr int kItemTop = kStripArea.top + 1;
// Buffer column 132 shows at the item area's left edge.
constexpr int kSourceOffset = 120 + 12;

// Turns a back-buffer column into a window column: windowX(132) is 11, the item area's left edge,
// and windowX(203) is 82.
int windowX(int bufferX) { return kItemLeft + bufferX - kSourceOffset; }

// Strip mode as the first test reads it; the last true turns drawing on, which the hidden strip
// further down switches off.
void attachStrip(CBucketDisplay& strip, platform::WindowSurface& window, const Rect& area = kStripArea)
{
    strip.Attach(&window, true, true, false, "", true, area);
}

}  // namespace

TEST_F(StripTest, AStripDividesItsRectangleAsItsModeSays)
{
    CBucketDisplay strip;
    attachStrip(strip, window);
    // The item area keeps the right edge one pixel in and the bottom one pixel past, so it is 749
    // - 11 = 738 wide; one scroll step is that width plus the 12-pixel gap between cells.
    EXPECT_EQ(strip.itemArea, (Rect{11, 551, 749, 671}));
    EXPECT_TRUE(strip.scrollBarRect.isEmpty());
    EXPECT_EQ(strip.scrollStep, 738 + 12);
    EXPECT_EQ(strip.GetBucket()->displayWidth, 120);
    EXPECT_EQ(strip.GetBucket()->displayHeight, 120);

    CBucketDisplay single;
    single.Attach(&window, true, false, true, "", true, Rect{100, 100, 400, 299});
    // The single view's 199-pixel height becomes a 200-row area, and the bucket's display size and
    // the back buffer follow it at 300 x 200.
    EXPECT_EQ(single.itemArea, (Rect{100, 100, 400, 300})) << "one more row below";
    EXPECT_EQ(single.GetBucket()->displayWidth, 300);
    EXPECT_EQ(single.GetBucket()->displayHeight, 200);
    EXPECT_EQ(single.backBuffer.width(), 300);
    EXPECT_EQ(single.backBuffer.height(), 200);

    CBucketDisplay column;
    column.Attach(&window, false, false, false, "", false, Rect{0, 0, 100, 500});
    EXPECT_EQ(column.GetBucket()->displayWidth, 100);
    for (int i = 0; i < 3; ++i)
        column.Add(namedItem("x"));
    // Column cells are 100 tall at a 112-pixel pitch and run upward from the end: with three
    // items, item i's top is (3 - i) * 112, so item 0 is at 336 and item 2 at 112. The lowest
    // scroll is 500 + 112 - 336 = 276.
    EXPECT_EQ(column.cells[0], (Rect{0, 336, 100, 436})) << "item 0 farthest down";
    EXPECT_EQ(column.cells[2], (Rect{0, 112, 100, 212}));
    EXPECT_EQ(column.scrollMinimum, 500 + 112 - 3 * 112);
}

TEST_F(StripTest, ACentredStripDrawsTheCursorsCellAtTheSamePlace)
{
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x404040};
    struct Case {
        int cursor;
        int cellZeroX;
        int scroll;
    };
    // Cells sit 132 pixels apart (120 plus the gap). With the cursor on cell c, Layout sets
    // scrollPosition so that cell c's left plus the scroll is kCentredCellX: for c = 2, 134 + 2 *
    // 132 + 134 = 532, and the same sum holds for 0 (266 + 266) and 5 (-64 + 660 - 64). In each
    // case cell 0's left equals the scroll.
    for (const Case c : {Case{2, 134, 134}, Case{5, -64, -64}, Case{0, 266, 266}}) {
        SCOPED_TRACE(c.cursor);
        CBucketDisplay strip;
        attachStrip(strip, window);
        strip.alignment = CBucketDisplay::kAlignCentred;
        for (uint32_t colour : colours)
            strip.Add(namedItem("x", colour));
        strip.insertionCursor = c.cursor;
        strip.Layout();
        EXPECT_EQ(strip.cells[0].left, c.cellZeroX);
        EXPECT_EQ(strip.scrollPosition, c.scroll);
        EXPECT_EQ(strip.cells[size_t(c.cursor)].left + strip.scrollPosition, CBucketDisplay::kCentredCellX);
        EXPECT_FALSE(strip.resetScroll);

        strip.Draw();
        const int x = windowX(CBucketDisplay::kCentredCellX) + 100;  // right of the rank badge
        EXPECT_EQ(window.pixel(x, kItemTop + 60), colours[c.cursor]);
        // Hit testing knows the cells as laid out, without the scroll position.
        EXPECT_EQ(strip.HitTest(Point{c.cellZeroX + 5, 5}), 0);
        EXPECT_EQ(strip.HitTest(Point{c.cellZeroX + 125, 5}), -1) << "the gap between two cells";
    }
}

TEST_F(StripTest, PageKeysScrollByTheAreaWidthWithinTheLimits)
{
    CBucketDisplay strip;
    attachStrip(strip, window, Rect{0, 300, 702, 420});
    // A 702-wide area leaves 700 for items, so one page key moves the scroll by 700 + 12 = 712.
    ASSERT_EQ(strip.ItemAreaWidth(), 700);
    for (int i = 0; i < 30; ++i)
        strip.Add(namedItem("x"));
    strip.OnKeyDown(platform::vk::kNext);
    EXPECT_EQ(strip.scrollPosition, 0) << "keys scroll only while the pointer is over the strip";

    strip.OnMouseMove(0, Point{50, 350});
    ASSERT_TRUE(strip.pointerInside);
    // Each pair is a key and the scroll after it. Next and Subtract go 712 further left, Prior and
    // Add 712 back; going left the scroll stops at -3000, going right at 0 (-152 + 712 is held at
    // 0), and 'A' changes nothing.
    const std::pair<int, int> steps[] = {
        {platform::vk::kNext, -712}, {platform::vk::kSubtract, -1424}, {platform::vk::kNext, -2136},
        {platform::vk::kNext, -2848}, {platform::vk::kNext, -3000},     {platform::vk::kNext, -3000},
        {platform::vk::kPrior, -2288}, {platform::vk::kAdd, -1576},     {'A', -1576},
        {platform::vk::kPrior, -864}, {platform::vk::kPrior, -152},     {platform::vk::kPrior, 0},
    };
    for (const auto& [key, scroll] : steps) {
        strip.OnKeyDown(key);
        EXPECT_EQ(strip.scrollPosition, scroll) << key;
    }
}

TEST_F(StripTest, ListChangesMoveItemsAndTheCursorAsAsked)
{
    struct Case {
        const char* name;
        int cursor;
        std::function<void(CBucketDisplay&)> change;
        const char* order;
        int cursorAfter;
    };
    const CAssetImage extra = namedItem("E");
    // Each case starts from ABCD with the given cursor. A left or right move swaps the cursor's
    // item with its neighbour and leaves the cursor where it was; a move off either end or a
    // delete outside the list does nothing; deleting the last item pulls the cursor back to 2; an
    // insertion puts the cursor where the item went, and past the end that is index 4;
    // MoveCurrentToFront puts current item C in front while C also stays; RemoveAt(0) leaves the
    // cursor at 2.
    const Case cases[] = {
        {"left", 2, [](CBucketDisplay& s) { s.MoveCurrentLeft(); }, "ACBD", 2},
        {"left at the start", 0, [](CBucketDisplay& s) { s.MoveCurrentLeft(); }, "ABCD", 0},
        {"right", 1, [](CBucketDisplay& s) { s.MoveCurrentRight(); }, "ACBD", 1},
        {"right onto the end", 2, [](CBucketDisplay& s) { s.MoveCurrentRight(); }, "ABDC", 2},
        {"right at the end", 3, [](CBucketDisplay& s) { s.MoveCurrentRight(); }, "ABCD", 3},
        {"delete inside", 1, [](CBucketDisplay& s) { s.DeleteAtCursor(); }, "ACD", 1},
        {"delete the last", 3, [](CBucketDisplay& s) { s.DeleteAtCursor(); }, "ABC", 2},
        {"delete outside", 7, [](CBucketDisplay& s) { s.DeleteAtCursor(); }, "ABCD", 7},
        {"insert inside", 0, [&](CBucketDisplay& s) { s.InsertAt(extra, 2); }, "ABECD", 2},
        {"insert past the end", 0, [&](CBucketDisplay& s) { s.InsertAt(extra, 9); }, "ABCDE", 4},
        {"to the front", 0, [](CBucketDisplay& s) { s.currentIndex = 2; s.MoveCurrentToFront(); }, "CABCD", 0},
        {"remove", 2, [](CBucketDisplay& s) { s.RemoveAt(0); }, "BCD", 2},
        {"remove outside", 2, [](CBucketDisplay& s) { s.RemoveAt(4); }, "ABCD", 2},
        {"cursor next at the end", 3, [](CBucketDisplay& s) { s.CursorNext(); }, "ABCD", 3},
        {"cursor back at the start", 0, [](CBucketDisplay& s) { s.CursorPrev(); }, "ABCD", 0},
        {"cursor last", 0, [](CBucketDisplay& s) { s.CursorLast(); }, "ABCD", 3},
        {"clear", 2, [](CBucketDisplay& s) { s.ClearBucket(); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBucketDisplay strip;
        attachStrip(strip, window);
        for (const char* name : {"A", "B", "C", "D"})
            strip.Add(namedItem(name));
        strip.insertionCursor = c.cursor;
        c.change(strip);
        EXPECT_EQ(topics(strip), c.order);
        EXPECT_EQ(strip.insertionCursor, c.cursorAfter);
        EXPECT_EQ(strip.cells.size(), size_t(strip.GetCount())) << "laid out again";
    }
}

TEST_F(StripTest, TheCurrentItemFollowsTheListAndIsCheckedWhenAskedFor)
{
    CBucketDisplay strip;
    attachStrip(strip, window);
    // With currentGoesFirst off, each Add makes the newly added last item the current one.
    strip.currentGoesFirst = false;
    strip.Add(namedItem("A"));
    strip.Add(namedItem("B"));
    EXPECT_EQ(strip.GetCurrentItem()->topic, "B") << "the last item when the current goes last";
    strip.SetCurrentTopic("Beach");
    EXPECT_EQ(strip.GetCurrentTopic(), "Beach");

    // Emptying the list with currentGoesFirst on leaves currentIndex at 0 with no item there; the
    // getters then give null or an empty topic, and only ClearBucket sets currentIndex to -1.
    strip.currentGoesFirst = true;
    strip.RemoveAt(1);
    strip.RemoveAt(0);
    EXPECT_EQ(strip.currentIndex, 0);
    EXPECT_EQ(strip.GetCurrentItem(), nullptr) << "no item stands at index 0 of an empty list";
    EXPECT_EQ(strip.GetCurrentTopic(), "");
    strip.SetCurrentRank(kRankOneStar);  // nothing to rank: nothing happens
    EXPECT_EQ(strip.GetAt(-1), nullptr);
    EXPECT_EQ(strip.GetItem(0), nullptr);
    strip.ClearBucket();
    EXPECT_EQ(strip.currentIndex, -1);
    // On a cleared list CursorPrev leaves insertionCursor at -1.
    strip.CursorPrev();
    EXPECT_EQ(strip.insertionCursor, -1);
}

TEST_F(StripTest, RankingOneStarCountsForTheHelpTips)
{
    // CHelpSystem needs the data folder to exist. g_helpSystem is global, so the test points it at
    // its own help object and puts back nullptr at the end for later tests.
    std::filesystem::create_directories(tree->dataFolder);
    CHelpSystem help;
    g_helpSystem = &help;
    CBucketDisplay strip;
    attachStrip(strip, window);
    strip.Add(namedItem("A"));
    strip.SetCurrentRank(kRankOneStar);
    strip.SetCurrentRank(kRankThreeStars);
    EXPECT_EQ(strip.GetCurrentItem()->rank, kRankThreeStars);
    // Only the one-star ranking counts: after a one-star and a three-star ranking the counter is
    // 1.
    EXPECT_EQ(help.actionCounts[CHelpSystem::kSortRankOneStar], 1);
    g_helpSystem = nullptr;
}

TEST_F(StripTest, AnEmptyStripShowsItsBackgroundAndMarkers)
{
    CBucketDisplay strip;
    attachStrip(strip, window);
    // Markers are given in back-buffer columns: 200 to 206 shows from window column 79, so
    // windowX(203) = 82 is a marker pixel and windowX(210) = 89 is background.
    strip.markers[0] = Rect{200, 0, 206, 120};
    strip.markerColour = platform::colourRef(183, 175, 172);
    strip.Draw();
    EXPECT_EQ(window.pixel(windowX(203), kItemTop + 10), 0xB7AFACu);
    EXPECT_EQ(window.pixel(windowX(210), kItemTop + 10), CBucketDisplay::kStripBackground);
    EXPECT_EQ(window.pixel(kStripArea.right - 3, kItemTop + 10), CBucketDisplay::kStripBackground)
        << "the columns past the buffer's end show the background too";
    EXPECT_EQ(window.pixel(kStripArea.left, kStripArea.top - 1), 0xFFFFFFu) << "nothing outside the item area";

    CBucketDisplay hidden;
    hidden.Attach(&window, true, true, false, "", false, Rect{0, 0, 300, 120});
    hidden.Draw();
    EXPECT_EQ(window.pixel(50, 50), 0xFFFFFFu) << "a strip with drawing off draws nothing";
}

TEST_F(StripTest, AnUprightPictureStaysUprightInAStripAndInTheSingleView)
{
    // 80 x 60 picture: rows 0 to 19 red, the rest blue.
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const std::string path = writePicture("upright.bmp", picture);

    CBucketDisplay strip;
    attachStrip(strip, window);
    strip.AddByWildcard(path);
    ASSERT_EQ(strip.GetCount(), 1);
    strip.Draw();
    // 80 x 60 fits a 120-pixel cell as 120 x 90, from row 15; cell 0 sits at the area's left.
    EXPECT_EQ(window.pixel(kItemLeft + 100, kItemTop + 20), 0xFF0000u);
    EXPECT_EQ(window.pixel(kItemLeft + 100, kItemTop + 95), 0x0000FFu);

    CBucketDisplay single;
    // The area is 320 x 240 (one row added below 339), which the 80 x 60 picture fills at four
    // times its size: red covers window rows 100 to 179 and blue the rest.
    single.Attach(&window, true, false, true, "", true, Rect{100, 100, 420, 339});
    single.AddByWildcard(path);
    single.MakeThumbnails();
    single.Draw();
    EXPECT_EQ(window.pixel(300, 105), 0xFF0000u);
    EXPECT_EQ(window.pixel(300, 330), 0x0000FFu);
    EXPECT_EQ(window.pixel(300, 101), 0xFF0000u);

    // Full screen changes the layout, so Layout and MakeThumbnails run again before drawing.
    single.fullScreen = true;
    single.Layout();
    single.MakeThumbnails();
    single.Draw();
    EXPECT_EQ(window.pixel(300, 105), 0xFF0000u);
    EXPECT_EQ(window.pixel(300, 250), 0x0000FFu);
}

TEST_F(StripTest, TheFullScreenViewShowsItsKeysOnBlack)
{
    CBucketDisplay single;
    // Full screen with no items: the view is black except for the key help near the top, counted
    // as lit pixels from x 100 to 329, rows 10 to 29.
    single.Attach(&window, true, false, true, "", true, Rect{0, 0, 1024, 739});
    single.fullScreen = true;
    single.Draw();
    int lit = 0;
    for (int x = 100; x < 330; ++x)
        for (int y = 10; y < 30; ++y)
            lit += window.pixel(x, y) != 0;
    EXPECT_GT(lit, 50) << "\"Hit F Key to exit Fullscreen.\" is written";
    EXPECT_EQ(window.pixel(600, 400), 0u);

    // The display image is set straight on the item, so Draw shows it without reading a file; the
    // key text colour 0xFFFFC8 is then looked for over it.
    single.Add(namedItem("A", 0x336699, 200));
    single.GetAt(0)->SetDisplayImage(testsupport::solidImg32(1024, 740, 0x336699));
    single.Draw();
    EXPECT_EQ(window.pixel(5, 400), 0u) << "the margins are black";
    EXPECT_EQ(window.pixel(512, 400), 0x336699u);
    const uint32_t keyText = 0xFFFFC8;
    int written = 0;
    for (int x = 100; x < 700; ++x)
        for (int y = 4; y < 28; ++y)
            written += window.pixel(x, y) == keyText;
    EXPECT_GT(written, 50) << "the key help is written over the picture";
}
