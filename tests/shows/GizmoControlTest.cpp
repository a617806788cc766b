// The content picker over a collection of the test's own, drawing into a window of its own with
// an icon strip beside it.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <vector>

#include "Fakes.h"
#include "UseFixtures.h"
#include "collection/CGizmoBucketDB.h"
#include "platform/DeviceContext.h"
#include "platform/WindowSurface.h"
#include "shell/CIconDisplay.h"
#include "shell/CUIBar.h"
#include "shell/Look.h"
#include "shows/CGizmoControl.h"

namespace {

using platform::Point;
using platform::Rect;

// The picker's box and the strip's as the shipped layout places them.
constexpr Rect kBox{430, 64, 970, 296};
// The strip's box sits wholly below the picker's (its top, 356, is under the box's bottom, 296),
// and both fit inside the 1024-pixel-wide window that SetUp sizes.
constexpr Rect kStripBox{344, 356, 1012, 560};
// Item dates are counts of seconds, so a day is 86400 of them; every test places its items at
// kStart plus whole days, or plus a few seconds.
constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1'500'000'000;

// Integer midpoint, rounded toward zero: kBox gives (700, 180).
Point centreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Each test gets a fresh window and strip; the picker is set up only when the test calls setUp(),
// after adding its items, because Setup reads the collection as it stands at that moment.
class GizmoTest : public usetests::UseTest {
protected:
    // The base fixture runs first; then the window is sized and the strip is created as a child of
    // it in kStripBox.
    void SetUp() override
    {
        UseTest::SetUp();
        window.resize(1024, 738);
        strip.Create(kStripBox, &window, "strip");
    }

    // The strip is released before the base fixture tears down, the reverse of SetUp;
    // LabelsNeverCoverEachOther calls this pair by hand to start each case afresh.
    void TearDown() override
    {
        strip.Release();
        UseTest::TearDown();
    }

    // Sets the picker up over the collection as it is now, with the strip attached.
    void setUp()
    {
        picker.Setup(&window, kBox, "picker");
        // Attaching the strip here is what lets later filter and selection calls change offered().
        picker.MarkTopicsInBucket(&strip);
    }

    // How many items the strip currently offers, read from its list.
    int offered() const { return strip.GetList()->GetCount(); }

    // Linear search with an exact, case-sensitive match; returns -1 when absent. Callers cast the
    // result to size_t without checking, so the name must be present.
    int topicIndex(const std::string& name) const
    {
        const auto& topics = picker.Topics();
        for (size_t i = 0; i < topics.size(); ++i) {
            if (topics[i].name == name)
                return int(i);
        }
        return -1;
    }

    // A press and release at the point.
    void click(Point p)
    {
        // Both halves are needed: a label acts only when the press and the release both land on
        // it.
        picker.OnLButtonDown(p);
        picker.OnLButtonUp(p);
    }

    // Declared before strip and picker, so it is constructed first and destroyed last.
    platform::SurfaceWidget window;
    CIconDisplay strip;
    CGizmoControl picker;
};

// Trip, trip and TRIP become one topic named after the first spelling added ("Trip", day 10). Its
// dates are the earliest and latest of its items (days 4 and 20), not those of the first one
// added.
TEST_F(GizmoTest, TopicsAreMergedWithoutCaseAndCountedWithTheirSpans)
{
    addItem("Trip", kStart + 10 * kDay);
    addItem("Garden", kStart);
    addItem("trip", kStart + 4 * kDay);
    addItem("TRIP", kStart + 20 * kDay);
    setUp();

    ASSERT_EQ(picker.Topics().size(), 2u) << "Trip, trip and TRIP are one topic";
    const CGizmoControl::TopicRec& trip = picker.Topics()[0];
    EXPECT_EQ(trip.name, "Trip") << "the first spelling names it";
    EXPECT_EQ(trip.count, 3);
    EXPECT_EQ(trip.firstDate, kStart + 4 * kDay);
    EXPECT_EQ(trip.lastDate, kStart + 20 * kDay);
    EXPECT_EQ(picker.LargestTopicCount(), 3);
    EXPECT_EQ(picker.SmallestTopicCount(), 1);
    // The window opens on the earliest item of any topic (Garden, at kStart), not on the first
    // topic's start.
    EXPECT_EQ(picker.WindowStart(), kStart);
    EXPECT_EQ(picker.WindowEnd(), kStart + 20 * kDay);
}

// With no items there are no topics, the smallest count reads -1, the window falls back to
// kMinimumWindow, and the start caption shows time 0.
TEST_F(GizmoTest, AnEmptyCollectionDrawsTheGridAndTheDatesOfTimeZero)
{
    setUp();
    EXPECT_TRUE(picker.Topics().empty());
    EXPECT_EQ(picker.SmallestTopicCount(), -1);
    EXPECT_EQ(picker.CollectionFirst(), 0);
    EXPECT_EQ(picker.WindowEnd() - picker.WindowStart(), CGizmoControl::kMinimumWindow);
    EXPECT_EQ(CGizmoControl::CaptionDate(0), "January 01, 1970");
    picker.Draw();
    // The start date is written along the bottom: text pixels, neither ground nor grid line.
    const uint32_t ground = window.pixel(kBox.left + 212, kBox.top + 40);
    // Sampled 13 pixels to the right of the ground sample, on a grid line; the ASSERT_NE makes
    // sure the two colours really differ, so that the count below means something.
    const uint32_t gridLine = window.pixel(kBox.left + 225, kBox.top + 40);
    ASSERT_NE(ground, gridLine);
    int textPixels = 0;
    // Scans the start caption's rows, skipping the top two, over the box's first 120 columns. A
    // pixel that is neither ground nor grid line counts as text, and more than 30 are required.
    for (int y = CGizmoControl::kStartCaption.top + 2; y < CGizmoControl::kStartCaption.bottom; ++y) {
        for (int x = kBox.left; x < kBox.left + 120; ++x) {
            const uint32_t shown = window.pixel(x, y);
            textPixels += shown != ground && shown != gridLine ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 30) << "the start date is written";

    // Rank bits, picture toggling, search text and select-all run against an empty collection;
    // none of them may put anything into the strip.
    for (const uint32_t bit : {CGizmoControl::kRankOneStar, CGizmoControl::kRankBlueRibbon})
        picker.ToggleRank(bit);
    picker.TogglePictures();
    picker.SetTextFilter("x");
    picker.SelectAllTopics();
    EXPECT_EQ(offered(), 0) << "every filter change leaves the strip empty";
}

// Both items fall on the same second, so the collection spans no time at all; the window is
// widened to one second, which keeps every width-per-second division away from zero.
TEST_F(GizmoTest, ACollectionOfOneMomentDrawsWithoutDividingByZero)
{
    addItem("Now", kStart);
    addItem("Then", kStart);
    setUp();
    EXPECT_EQ(picker.CollectionFirst(), picker.CollectionLast());
    EXPECT_EQ(picker.WindowEnd() - picker.WindowStart(), 1);
    picker.Draw();
    for (const auto& topic : picker.Topics()) {
        // labelRect is in box-local coordinates, so "inside" means 0..kBox.width() (540).
        EXPECT_FALSE(topic.labelRect.isEmpty());
        EXPECT_GE(topic.labelRect.left, 0) << "labels keep inside the box";
        EXPECT_LE(topic.labelRect.right, kBox.width());
    }
    // Zooming a one-second window in changes nothing and never makes it shorter.
    for (int i = 0; i < 5; ++i)
        click(centreOf(CGizmoControl::kZoomInZone));
    // Five zoom-in clicks later the window is still one second long.
    EXPECT_EQ(picker.WindowEnd() - picker.WindowStart(), 1);
}

TEST_F(GizmoTest, LabelsNeverCoverEachOther)
{
    // A topic's items are spread evenly from firstDay to lastDay.
    struct Topic {
        const char* name;
        int items;
        int firstDay, lastDay;
    };
    struct Case {
        const char* name;
        std::vector<Topic> topics;
    };
    const Case cases[] = {
        // Equal counts, equal name lengths, the same days: the second cannot stay beside the first.
        {"equal twins", {{"Alps", 2, 10, 20}, {"Bays", 2, 10, 20}, {"Cove", 3, 0, 30}}},
        // Near spans of one height: "Holiday" once covered "Garden" up to "Gard".
        {"neighbours", {{"Garden", 3, 300, 660}, {"Holiday", 3, 330, 700}, {"Trip", 1, 0, 1000}}},
        // A crowd over the same weeks.
        {"crowd",
         {{"Alps", 2, 100, 120},
          {"Bays", 2, 101, 121},
          {"Cove", 2, 102, 122},
          {"Dunes", 2, 103, 123},
          {"Estuary", 2, 104, 124},
          {"Fjord", 2, 105, 125},
          {"Glacier", 2, 106, 126},
          {"Harbour", 2, 107, 127},
          {"Islands", 4, 0, 400}}},
    };
    // Each case starts from a fresh collection and window, reset by the TearDown/SetUp pair below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Topic& t : c.topics) {
            // Item i falls on day firstDay + (lastDay - firstDay) * i / max(items - 1, 1), using
            // integer division: Garden, 3 items over days 300..660, lands on days 300, 480 and
            // 660. A one-item topic such as Trip lands on firstDay, and the max keeps its divisor
            // at 1.
            for (int i = 0; i < t.items; ++i)
                addItem(t.name, kStart + (t.firstDay + (t.lastDay - t.firstDay) * i / std::max(t.items - 1, 1)) * kDay);
        }
        setUp();
        picker.Draw();
        const auto& topics = picker.Topics();
        // The case names differ even when case is ignored, so each entry must give exactly one
        // topic.
        ASSERT_EQ(topics.size(), c.topics.size());
        for (size_t i = 0; i < topics.size(); ++i) {
            const Rect& a = topics[i].labelRect;
            ASSERT_FALSE(a.isEmpty()) << topics[i].name;
            EXPECT_GE(a.left, 0) << topics[i].name;
            EXPECT_LE(a.right, kBox.width()) << topics[i].name;
            EXPECT_GE(a.top, 0) << topics[i].name;
            // Labels must also stay clear of the strip kept for the base line at the bottom of the
            // 232-row box.
            EXPECT_LE(a.bottom, kBox.height() - CGizmoControl::kBaseLineRise) << topics[i].name << " above the base line";
            // Each label is checked against every label before it, which covers every pair once.
            for (size_t j = 0; j < i; ++j)
                EXPECT_TRUE(a.intersected(topics[j].labelRect).isEmpty()) << topics[i].name << " covers " << topics[j].name;
        }
    }
}

// The width is measured in the typeface the labels are expected to use, with the font height given
// as -look::kTextMin; the label must be strictly wider than its text.
TEST_F(GizmoTest, ALabelIsAsWideAsItsName)
{
    addItem("W", kStart);
    addItem("MMMMMMMMMMMM", kStart + kDay);
    setUp();
    picker.Draw();
    // This context is used only to measure text, not to draw.
    platform::DeviceContext dc(window.surface());
    platform::FontSpec font;
    font.face = look::kTypeface;
    font.height = -look::kTextMin;
    dc.selectFont(font);
    for (const auto& topic : picker.Topics()) {
        const int text = dc.textExtent(QString::fromStdString(topic.name)).x;
        EXPECT_GT(topic.labelRect.width(), text) << topic.name;
    }
}

// Early spans days 0..10, Middle 40..80 and Late 300..310; only Middle overlaps the window of days
// 20..60 set below.
TEST_F(GizmoTest, OnlyTopicsInTheWindowAreDrawn)
{
    addItem("Early", kStart);
    addItem("Early", kStart + 10 * kDay);
    addItem("Middle", kStart + 40 * kDay);
    addItem("Middle", kStart + 80 * kDay);
    addItem("Late", kStart + 300 * kDay);
    addItem("Late", kStart + 310 * kDay);
    setUp();
    // The window runs from day 20 to day 60: Early ends before it, Late starts after it, and
    // Middle reaches past its end.
    picker.SetWindow(kStart + 20 * kDay, kStart + 60 * kDay);
    picker.Draw();
    const auto& topics = picker.Topics();
    // An empty labelRect means the topic was not drawn.
    EXPECT_TRUE(topics[size_t(topicIndex("Early"))].labelRect.isEmpty());
    EXPECT_TRUE(topics[size_t(topicIndex("Late"))].labelRect.isEmpty());
    const Rect middle = topics[size_t(topicIndex("Middle"))].labelRect;
    ASSERT_FALSE(middle.isEmpty());

    // The edges of the box show no label: nothing stands there for topics outside the window.
    for (const int x : {2, kBox.width() - 3}) {
        // Columns 2 and 537 of the box, over every row above the base line, must show neither of
        // the two label fills.
        for (int y = 0; y < kBox.height() - CGizmoControl::kBaseLineRise; ++y) {
            const uint32_t shown = window.pixel(kBox.left + x, kBox.top + y);
            EXPECT_TRUE(shown != look::kRaised && shown != look::kAccentFill) << "label fill at " << x << ", " << y;
        }
    }
    // Middle's label hangs over the part of its span in view: its stem runs from the label to
    // the base line inside the box.
    const int stemX = (middle.left + middle.right) / 2;
    // Days 40..60 of a window running from day 20 to day 60 cover box columns 270..540, so a label
    // centred over them has its middle near 405, right of the box's centre at 270.
    EXPECT_GT(stemX, kBox.width() / 2) << "the visible part of Middle runs from day 40 to 60";
    int stem = 0;
    // Counts dim-text pixels in the label's columns, from the label's bottom down to the base
    // line; more than 3 of them means a stem is drawn.
    for (int y = middle.bottom; y < kBox.height() - CGizmoControl::kBaseLineRise; ++y) {
        for (int x = middle.left; x < middle.right; ++x)
            stem += window.pixel(kBox.left + x, kBox.top + y) == look::kTextDim ? 1 : 0;
    }
    EXPECT_GT(stem, 3) << "a stem under the label";

    // A click where Late's label used to stand selects nothing.
    click({kBox.right - 10, kBox.top + 20});
    // The click landed 10 pixels inside the box's right edge, where Late's label would be if it
    // were drawn.
    for (const auto& topic : topics)
        EXPECT_EQ(topic.selected, 0) << topic.name;
}

TEST_F(GizmoTest, TheDatesStandUnderTheBoxClearOfTheTicks)
{
    // Caption rects are in window coordinates, unlike labelRect: each must lie below the box's
    // bottom (296) and within its columns (430..970).
    for (const Rect& caption : {CGizmoControl::kStartCaption, CGizmoControl::kEndCaption}) {
        EXPECT_GE(caption.top, kBox.bottom) << "under the box, whose bottom rows hold the ticks";
        EXPECT_GE(caption.left, kBox.left);
        EXPECT_LE(caption.right, kBox.right);
    }
    // Ticks in the middle of the box, under both captions' columns.
    addItem("Alps", kStart);
    addItem("Alps", kStart + 100 * kDay);
    addItem("Bays", kStart + 40 * kDay);
    addItem("Bays", kStart + 60 * kDay);
    setUp();
    picker.Draw();
    // Bays starts on day 40 of a window running over Alps' days 0..100, so its tick is 40 / 100 ×
    // 540 = 216 pixels in, at window column 646.
    const int tick = kBox.left + int(float(40 * kDay) * float(kBox.width()) / float(100 * kDay));
    // Every row of the caption band must show plain panel colour at that column.
    for (int y = CGizmoControl::kStartCaption.top; y < CGizmoControl::kStartCaption.bottom; ++y)
        EXPECT_EQ(window.pixel(tick, y), look::kPanel) << "no tick crosses the captions' row at " << y;

    // Each caption shows its own end of the window: moving one end changes only its caption.
    const auto grab = [this](const Rect& r) {
        // Copies the caption's rect out of the window surface, for comparing before and after a
        // change.
        return window.surface().copy(QRect(r.left, r.top, r.width(), r.height()));
    };
    const QImage startBefore = grab(CGizmoControl::kStartCaption);
    const QImage endBefore = grab(CGizmoControl::kEndCaption);
    // Only the end moves, to day 700: the start caption must stay pixel for pixel the same.
    picker.SetWindow(kStart, kStart + 700 * kDay);
    picker.Draw();
    EXPECT_EQ(grab(CGizmoControl::kStartCaption), startBefore);
    EXPECT_NE(grab(CGizmoControl::kEndCaption), endBefore) << "the end caption shows the end";
    // Now the start moves back 400 days, so its caption must change too.
    picker.SetWindow(kStart - 400 * kDay, kStart + 700 * kDay);
    picker.Draw();
    EXPECT_NE(grab(CGizmoControl::kStartCaption), startBefore) << "the start caption shows the start";

    // Paint mode shows no dates.
    picker.ToggleRipple();
    // No Draw is called after ToggleRipple, so the toggle itself has to leave the whole caption
    // band, from the start caption's left to the end caption's right, in panel colour.
    for (int y = CGizmoControl::kEndCaption.top; y < CGizmoControl::kEndCaption.bottom; ++y) {
        for (int x = CGizmoControl::kStartCaption.left; x < CGizmoControl::kEndCaption.right; ++x)
            ASSERT_EQ(window.pixel(x, y), look::kPanel) << x << ", " << y;
    }
    // Paint mode is switched back off before the test ends.
    picker.ToggleRipple();
}

TEST_F(GizmoTest, ItemsWithoutATopicHaveAClickableNoTopicLabel)
{
    // Shows the scan brings in from "_Slideshow" have no topic; filing names such items "NO TOPIC".
    addItem("", kStart, kRankUnranked, kShow);
    addItem("", kStart + 5 * kDay, kRankUnranked, kShow);
    // This item names its topic explicitly and still merges with the two shows that have none,
    // giving a count of 3; that topic sorts first as Topics()[0].
    addItem("NO TOPIC", kStart + 8 * kDay);
    addItem("Alps", kStart + 2 * kDay);
    setUp();
    picker.Draw();
    ASSERT_EQ(picker.Topics().size(), 2u) << "no topic and \"NO TOPIC\" are one topic";
    const CGizmoControl::TopicRec& none = picker.Topics()[0];
    EXPECT_EQ(none.count, 3);
    EXPECT_EQ(CGizmoControl::LabelText(none), "NO TOPIC");
    // The label must be wide enough for a click at its centre to land on it.
    ASSERT_GT(none.labelRect.width(), 40);
    // labelRect is box-local, so the box's origin is added to reach window coordinates.
    click({kBox.left + centreOf(none.labelRect).x, kBox.top + centreOf(none.labelRect).y});
    EXPECT_EQ(none.selected, 1);
    EXPECT_EQ(offered(), 3) << "the shows without a topic and the item filed under NO TOPIC";
}

TEST_F(GizmoTest, ALabelTogglesItsTopicOnReleaseOnly)
{
    addItem("Alps", kStart);
    addItem("Alps", kStart + kDay);
    addItem("Bays", kStart + 3 * kDay, kRankOneStar);
    setUp();
    picker.Draw();
    // Alps' label, the first topic.
    const Rect label = picker.Topics()[0].labelRect;
    const Point onLabel{kBox.left + centreOf(label).x, kBox.top + centreOf(label).y};

    picker.OnLButtonDown(onLabel);
    EXPECT_EQ(picker.Topics()[0].selected, 0) << "nothing before the release";
    // Released near the box's bottom-left corner, away from the label, so the press counts for
    // nothing.
    picker.OnLButtonUp({kBox.left + 5, kBox.bottom - 30});
    EXPECT_EQ(picker.Topics()[0].selected, 0) << "released elsewhere: nothing";

    click(onLabel);
    EXPECT_EQ(picker.Topics()[0].selected, 1);
    // Both Alps items are offered once the topic is selected.
    EXPECT_EQ(offered(), 2) << "the topic's items are offered";
    // A second click deselects the topic and empties the strip.
    click(onLabel);
    EXPECT_EQ(picker.Topics()[0].selected, 0);
    EXPECT_EQ(offered(), 0);
}

TEST_F(GizmoTest, HoverFollowsThePointerOverTheLabels)
{
    addItem("Alps", kStart);
    addItem("Bays", kStart + 9 * kDay);
    setUp();
    picker.Draw();
    // Bays' label, the second topic.
    const Rect label = picker.Topics()[1].labelRect;
    picker.OnMouseMove(0, {kBox.left + centreOf(label).x, kBox.top + centreOf(label).y});
    EXPECT_EQ(picker.Topics()[1].hovered, 1);
    EXPECT_EQ(picker.Topics()[0].hovered, 0);
    // A point 10 pixels right of the box clears every hover.
    picker.OnMouseMove(0, {kBox.right + 10, kBox.top});
    EXPECT_EQ(picker.Topics()[1].hovered, 0) << "outside the box nothing is hovered";
}

TEST_F(GizmoTest, TheButtonsPanAndZoomAndRepeatWhileHeld)
{
    addItem("Alps", kStart);
    addItem("Alps", kStart + 540 * kDay);
    setUp();
    const int64_t span = 540 * kDay;
    // 540 days over 540 pixels is 86400 s a pixel, so a zoom step (15 pixels' worth) is 15 days at
    // each end, and a pan step (10 pixels' worth) is 10 days. The float arithmetic is exact for
    // these values.
    const int64_t zoomStep = int64_t(float(span) / float(kBox.width()) * 15.0f);
    const int64_t panStep = int64_t(float(span) / float(kBox.width()) * 10.0f);

    struct Case {
        const char* name;
        Rect zone;
        int64_t startChange, endChange;
    };
    // Zooming out widens both ends by a step, zooming in narrows them, and panning moves both ends
    // the same way.
    const Case cases[] = {
        {"zoom out", CGizmoControl::kZoomOutZone, -zoomStep, zoomStep},
        {"zoom in", CGizmoControl::kZoomInZone, zoomStep, -zoomStep},
        {"pan earlier", CGizmoControl::kPanEarlierZone, -panStep, -panStep},
        {"pan later", CGizmoControl::kPanLaterZone, panStep, panStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full 540-day window.
        picker.SetWindow(kStart, kStart + span);
        // The press alone takes one step at once, before any timer tick.
        picker.OnLButtonDown(centreOf(c.zone));
        EXPECT_EQ(picker.WindowStart(), kStart + c.startChange);
        EXPECT_EQ(picker.WindowEnd(), kStart + span + c.endChange);
        const int64_t afterOne = picker.WindowStart();
        // 0.15 s held: still under the repeat delay.
        testsupport::clock().advance(0.15);
        picker.OnTimer();
        EXPECT_EQ(picker.WindowStart(), afterOne) << "held less than 0.2 s: no repeat";
        // 0.25 s in total: past the delay, so the next tick steps again.
        testsupport::clock().advance(0.1);
        picker.OnTimer();
        EXPECT_NE(picker.WindowStart(), afterOne) << "held past 0.2 s: the step again";
        const int64_t afterTwo = picker.WindowStart();
        picker.OnLButtonUp(centreOf(c.zone));
        // After the release, a further second of ticks changes nothing.
        testsupport::clock().advance(1.0);
        picker.OnTimer();
        EXPECT_EQ(picker.WindowStart(), afterTwo) << "released: no more steps";
    }

    // A span shorter than W / 15 seconds cannot be zoomed into any further.
    picker.SetWindow(kStart, kStart + 30);
    // By the step formula above, a 30 s window gives 30 / 540 × 15 ≈ 0.83 s, which truncates to 0.
    click(centreOf(CGizmoControl::kZoomInZone));
    EXPECT_EQ(picker.WindowEnd() - picker.WindowStart(), 30);
}

TEST_F(GizmoTest, DraggingTheChartMovesTheWindowTheOtherWay)
{
    addItem("Alps", kStart);
    addItem("Alps", kStart + 540 * kDay);
    setUp();
    // The press lands inside the box, 40 pixels above its bottom: on the chart, not on a button or
    // a label.
    const Point from{kBox.left + 300, kBox.bottom - 40};
    picker.OnLButtonDown(from);
    // The left button is held while the pointer moves 54 pixels to the right.
    picker.OnMouseMove(CUIBar::kLeftButton, {from.x + 54, from.y});
    // 86400 s a pixel × -54 pixels: the window moves 54 days earlier.
    const int64_t shift = int64_t(float(540 * kDay) / float(kBox.width()) * -54.0f);
    EXPECT_EQ(picker.WindowStart(), kStart + shift) << "dragging right shows earlier dates";
    EXPECT_LT(shift, 0);
    picker.OnLButtonUp({from.x + 54, from.y});
    // Once the button has been released, a move flagged with the left button drags nothing.
    picker.OnMouseMove(CUIBar::kLeftButton, {from.x + 100, from.y});
    EXPECT_EQ(picker.WindowStart(), kStart + shift) << "the drag ended with the release";
}

TEST_F(GizmoTest, FiltersAndSearchDecideWhatTheStripOffers)
{
    // Three Alps items (one OneStar picture, one BlueRibbon picture, one BlueRibbon video) and one
    // unranked Bays item.
    addItem("Alps", kStart, kRankOneStar);
    addItem("Alps", kStart + kDay, kRankBlueRibbon);
    addItem("Alps", kStart + 2 * kDay, kRankBlueRibbon, usetests::UseTest::kVideo);
    addItem("Bays", kStart + 3 * kDay, kRankUnranked);
    // The fourth item added, Bays, takes a caption that the search below will match.
    g_mainDB->GetAt(3)->caption = "Alpine lake";
    setUp();
    // Topics() gives access that can be written to; the selection is set by hand, and nothing
    // reaches the strip until the rebuild.
    picker.Topics()[size_t(topicIndex("Alps"))].selected = 1;
    picker.RebuildIconStrip();
    EXPECT_EQ(offered(), 3);
    // Each adjacent pair must be in date order, oldest first.
    for (int p = 1; p < offered(); ++p)
        EXPECT_LE(strip.GetList()->GetAt(p - 1)->date, strip.GetList()->GetAt(p)->date) << "oldest first";

    picker.ToggleRank(CGizmoControl::kRankOneStar);
    EXPECT_EQ(offered(), 2) << "the OneStar item is filtered out";
    picker.ToggleVideos();
    EXPECT_EQ(offered(), 1) << "and the video";
    // The upper-case search matches the caption "Alpine lake", which brings in Bays alongside the
    // remaining Alps picture.
    picker.SetTextFilter("ALPINE");
    EXPECT_EQ(offered(), 2) << "the search adds a caption match of any topic, rank or kind";
    picker.SetFilterBit2(true);
    picker.SetKinds(true, true, true);
    EXPECT_EQ(offered(), 2) << "the setters do not rebuild";
    // Only after the rebuild do the two setters take effect: all four items are offered.
    picker.RebuildIconStrip();
    EXPECT_EQ(offered(), 4);

    // Clearing the topics empties the strip and deselects Alps.
    picker.ClearTopics();
    EXPECT_EQ(offered(), 0);
    EXPECT_EQ(picker.Topics()[0].selected, 0);
    picker.SetTextFilter("");
    picker.SelectAllTopics();
    // With the search cleared and every topic selected, all four items come back and the window
    // starts at kStart again.
    EXPECT_EQ(offered(), 4);
    EXPECT_EQ(picker.WindowStart(), kStart);
}

TEST_F(GizmoTest, MarkingSelectsTheTopicsOfAListsItems)
{
    addItem("Alps", kStart);
    addItem("Bays", kStart + kDay);
    addItem("Cove", kStart + 2 * kDay);
    setUp();
    // A separate list, not the picker's own collection.
    CAssetBucketDB workArea;
    workArea.AddCopy(*g_mainDB->GetAt(2), 2, nullptr);
    // The lower-case "cove" still selects the topic Cove: topic names are matched without regard
    // to case.
    workArea.GetAt(0)->topic = "cove";
    picker.MarkTopicsOf(&workArea);
    EXPECT_EQ(picker.Topics()[size_t(topicIndex("Cove"))].selected, 1);
    EXPECT_EQ(picker.Topics()[size_t(topicIndex("Alps"))].selected, 0);
    EXPECT_EQ(offered(), 1) << "and the strip is rebuilt";

    // A new picker attached to that strip finds the topic again from the strip's items.
    CGizmoControl again;
    again.Setup(&window, kBox, "picker");
    again.MarkTopicsInBucket(&strip);
    // The index comes from the fixture's picker but is used on the new one, which holds only
    // because both were built over the same collection.
    EXPECT_EQ(again.Topics()[size_t(topicIndex("Cove"))].selected, 1);
    EXPECT_EQ(again.Topics()[size_t(topicIndex("Bays"))].selected, 0);
}

TEST_F(GizmoTest, RandomPicksAreDistinctAndAtMostSevenOrFourteen)
{
    for (int i = 0; i < 30; ++i)
        addItem("Alps", kStart + i * kDay);
    setUp();
    // Fourteen draws from 30 items; index 5 comes up twice.
    testsupport::random().values = {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12};
    picker.PickRandom();
    EXPECT_EQ(offered(), 13);
    // FindByGuid returns an index equal to p only when no earlier entry has the same guid, so
    // every item is offered once.
    for (int p = 0; p < offered(); ++p)
        EXPECT_EQ(strip.GetList()->FindByGuid(strip.GetList()->GetAt(p)->guid), p) << "each item once";

    // Under 24 items: seven draws.
    delete g_mainDB;
    // The collection is replaced with 10 items, fewer than 24; the picker is not set up again.
    g_mainDB = new CMainAssetDB;
    for (int i = 0; i < 10; ++i)
        addItem("Alps", kStart + i * kDay);
    showtests::installSpreadRandom();
    picker.PickRandom();
    // Only bounds are checked, because the picks depend on the installed random source.
    EXPECT_GE(offered(), 1);
    EXPECT_LE(offered(), 7);

    // One item is no choice: nothing is picked.
    delete g_mainDB;
    g_mainDB = new CMainAssetDB;
    addItem("Alps", kStart);
    picker.PickRandom();
    EXPECT_EQ(offered(), 0);
}

TEST_F(GizmoTest, NearestPicksOfferFifteenOldestFirst)
{
    // 20 items on 7 different days (i % 7), each offset by i seconds so that no two share a time:
    // i = 3 and i = 10 both fall on day 3, at +3 s and +10 s.
    for (int i = 0; i < 20; ++i)
        addItem("Alps", kStart + (i % 7) * kDay + i);
    setUp();
    picker.PickNearest(kStart + 3 * kDay, 0x808080);
    ASSERT_EQ(offered(), CGizmoControl::kNearestCount);
    for (int p = 1; p < offered(); ++p)
        EXPECT_LE(strip.GetList()->GetAt(p - 1)->date, strip.GetList()->GetAt(p)->date);
}

TEST_F(GizmoTest, PaintModeRipplesThePictureAndSplashesUnderThePointer)
{
    addItem("Alps", kStart);
    setUp();
    picker.ToggleRipple();
    ASSERT_TRUE(picker.PaintMode());
    // Paint mode turns the strip's grid layout off.
    EXPECT_FALSE(strip.gridLayout) << "the strip scatters its icons";
    ASSERT_TRUE(picker.Ripple().running()) << "paint_image.dat ships";

    // A press near the top-left of the box splashes near the top-left of the picture as shown,
    // which is near its last memory row: the box shows its canvas as a bitmap.
    const Point at{kBox.left + kBox.width() / 4, kBox.top + kBox.height() / 4};
    // The press lands a quarter of the way into the box on both axes.
    picker.OnLButtonDown(at);
    const WaterRipple& ripple = picker.Ripple();
    const int cx = int(float(ripple.width()) * 0.25f);
    // The row is taken from the bottom (1 - 0.25): the canvas rows are stored bottom-up, so a
    // point a quarter of the way down the screen is three quarters of the way into memory.
    const int cy = int(float(ripple.height()) * (1.0f - 0.25f));
    // The splash sets the height at its centre to 375.
    EXPECT_EQ(ripple.currentHeight(cx, cy), 375);
    EXPECT_EQ(testsupport::sounds().played.back().first, tree->systemFolder + "/21.wav");
    picker.OnLButtonUp(at);

    // Leaving paint mode restores the grid layout and stops the ripple.
    picker.ToggleRipple();
    EXPECT_FALSE(picker.PaintMode());
    EXPECT_TRUE(strip.gridLayout);
    EXPECT_FALSE(picker.Ripple().running());
}

TEST_F(GizmoTest, APaintDragAsksForOneItemPerSevenOrFourteenPixels)
{
    // 24 three-star pictures, all in Alps, each given one of 15 repeating values for its last
    // argument.
    for (int i = 0; i < 24; ++i)
        addItem("Alps", kStart + i * kDay, kRankThreeStars, kPicture, 0x101010u * uint32_t(i % 15));
    setUp();
    // Alps is selected by hand, and the rebuild fills the strip before any painting.
    picker.Topics()[0].selected = 1;
    picker.RebuildIconStrip();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full-size icons" : "half-size icons");
        // full selects full-size icons, false half-size; each pass switches paint mode on and off
        // again around its drag.
        strip.SetZoom(full);
        picker.ToggleRipple();
        const Point press{kBox.left + 100, kBox.top + 100};
        picker.OnLButtonDown(press);
        // A 42 × 56 move is a 70-pixel drag (a 3-4-5 triangle scaled by 14): 70 / 14 = 5 items
        // with full-size icons, 70 / 7 = 10 with half-size.
        picker.OnMouseMove(CUIBar::kLeftButton, {press.x + 42, press.y + 56});  // 70 pixels away
        EXPECT_EQ(offered(), full ? 5 : 10);
        picker.OnLButtonUp(press);
        picker.ToggleRipple();
    }
}

}  // namespace
