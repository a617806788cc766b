/*
 * Tests the status panel: its static formatters for running time, file size and date, the drawing
 * of its text lines inside margins and indents over a fill colour or a picture, its fit check, its
 * filmstrip playback, and the item-information lines it builds from a collection asset. The
 * formatter tests are tables, and each failure message shows the case's input. The panel tests
 * draw into a fixture window filled with a known background, then count pixels in regions to see
 * where fill and text landed. SetItemInfo replaces `lines` and sets fields such as itemSize from
 * whatever asset kind it is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "TestEnv.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "shell/CStatusInfoBar.h"

using platform::Rect;
using testsupport::solidImg32;

TEST(StatusFormats, TimeIsHoursMinutesSeconds)
{
    // Seconds are truncated, not rounded: 59.99 shows 0:59, and 3725 splits into 1 h, 2 min and 5
    // s as 1:02:05. Hours appear only from 3600 on and are not padded. Negative values, NaN and
    // negative infinity all show 0:00. Infinity and 1e30 both stop at 277777:46:40, which is
    // 1,000,000,000 seconds.
    const std::pair<float, const char*> cases[] = {
        {7.0f, "0:07"},      {65.0f, "1:05"},       {3725.0f, "1:02:05"}, {0.0f, "0:00"},
        {59.99f, "0:59"},    {600.0f, "10:00"},     {3600.0f, "1:00:00"}, {36000.0f, "10:00:00"},
        {-5.0f, "0:00"},     {std::nanf(""), "0:00"}, {-std::numeric_limits<float>::infinity(), "0:00"},
        {std::numeric_limits<float>::infinity(), "277777:46:40"}, {1e30f, "277777:46:40"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CStatusInfoBar::FormatTime(seconds), text) << seconds;
}

TEST(StatusFormats, SizesInTensOfKilobytesOrMegabytesAsTheDesktopWroteThem)
{
    // Below 1048576 bytes the size is in KiB, cut down to a multiple of ten: 500000 / 1024 = 488.3
    // shows 480 KB, and 10239 gives 9.99, shown as 0 KB. From 1048576 on it is MiB with one
    // decimal: 123456789 / 1048576 = 117.74 shows 117.7 MB. The int64 maximum is 2^63 / 2^20 =
    // 2^43 MiB.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 KB"},
        {10239, "0 KB"},
        {10240, "10 KB"},
        {500000, "480 KB"},
        {1048575, "1020 KB"},
        {1048576, "1.0 MB"},
        {1572864, "1.5 MB"},
        {1310720, "1.3 MB"},  // 1.25 exactly: halves round away from zero
        {10485760, "10.0 MB"},
        {104857600, "100.0 MB"},
        {123456789, "117.7 MB"},
        {int64_t(3) << 30, "3072.0 MB"},  // past 2 GiB
        {int64_t(20) << 40, "20971520.0 MB"},
        {-1, "0 KB"},  // a failed size query
        {std::numeric_limits<int64_t>::min(), "0 KB"},
        {std::numeric_limits<int64_t>::max(), "8796093022208.0 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CStatusInfoBar::FormatSize(bytes), text) << bytes;
}

TEST(StatusFormats, DatesOnATwelveHourClock)
{
    // Hours are on a twelve-hour clock, padded with a space to two characters, with midnight as 0
    // and noon as 12 P.M.: 00:09 gives " 0:09 A.M." and 13:30 gives " 1:30 P.M.". Without the
    // time, only month/day/year is written, with no leading zeros. The int64 extremes give an
    // empty string.
    constexpr int64_t kDay = 1073260800;  // 2004-01-05 00:00 UTC; the tests run in UTC
    const std::tuple<int64_t, bool, const char*> cases[] = {
        {kDay + 12 * 3600 + 5 * 60, true, "1/5/2004 12:05 P.M."},
        {kDay + 9 * 60, true, "1/5/2004  0:09 A.M."},
        {kDay + 13 * 3600 + 30 * 60, true, "1/5/2004  1:30 P.M."},
        {kDay + 11 * 3600 + 59 * 60, true, "1/5/2004 11:59 A.M."},
        {kDay + 23 * 3600, true, "1/5/2004 11:00 P.M."},
        {kDay, false, "1/5/2004"},
        {-86400, false, "12/31/1969"},
        {std::numeric_limits<int64_t>::max(), true, ""},
        {std::numeric_limits<int64_t>::min(), false, ""},
    };
    for (const auto& [time, withTime, text] : cases)
        EXPECT_EQ(CStatusInfoBar::FormatDate(time, withTime), text) << time;
}

namespace {

// Colours are 0x00RRGGBB, the form compared against m_window.pixel. kBackground is none of the
// colours these tests draw, so any pixel that differs from it was painted.
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kGrey = 0x00CACACA;
constexpr uint32_t kBackground = 0x00101010;

class PanelTest : public testsupport::ScreenTest {
protected:
    // The window is filled first so untouched pixels can be told apart. The panel is then created
    // at left 10, top 10, right 150, bottom 70, a 140 by 60 area, as a text layout with black
    // Arial.
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_window.surface().fill(QColor::fromRgb(kBackground));
        m_panel.Create(Rect{10, 10, 150, 70}, &m_window, kLayoutText, "", false);
        m_panel.SetFont("Arial", platform::colourRef(0, 0, 0), 1, 10);
    }

    // Counts matching pixels over the half-open rectangle, with right and bottom excluded, so
    // Rect{10, 10, 150, 13} covers 140 by 3 pixels.
    int countInRect(const Rect& r, uint32_t colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += m_window.pixel(x, y) == colour;
        return n;
    }

    CStatusInfoBar m_panel;
};

}  // namespace

TEST_F(PanelTest, LinesAreDrawnOverTheFillColourInsideTheMargins)
{
    m_panel.fillColour = kGrey;
    m_panel.lines = {"Slides: 12", "Running time: 1:05"};
    m_panel.Draw();
    const Rect all{10, 10, 150, 70};
    // The fill reaches both corners of the bounds, and (149, 69) is the last pixel inside them.
    // Nothing spills outside: (9, 9) keeps the window background.
    EXPECT_EQ(m_window.pixel(10, 10), kGrey);
    EXPECT_EQ(m_window.pixel(149, 69), kGrey);
    EXPECT_EQ(m_window.pixel(9, 9), kBackground);
    // The margins stay clear of text.
    EXPECT_EQ(countInRect(Rect{10, 10, 150, 13}, kGrey), 140 * 3);
    // Text starts 3 pixels in from the bounds, so the top three rows and the left three columns
    // must be fill colour only.
    EXPECT_EQ(countInRect(Rect{10, 10, 13, 70}, kGrey), 3 * 60);
    // Both lines are there, one below the other.
    const int pixels = 140 * 60 - countInRect(all, kGrey);
    // Every non-grey pixel is text, so more than 40 of them means something was written. Each band
    // then holds some text, the first from y 13 to 27 and the second from 30 to 45, which shows
    // the lines stacked downward.
    EXPECT_GT(pixels, 40);
    EXPECT_LT(countInRect(Rect{13, 13, 147, 27}, kGrey), 134 * 14);
    EXPECT_LT(countInRect(Rect{13, 30, 147, 45}, kGrey), 134 * 15);
}

TEST_F(PanelTest, TheTextKeepsOffTheIndentsAndCanStandInTheMiddle)
{
    m_panel.fillColour = kGrey;
    m_panel.lines = {"12 slides"};
    // With the 3-pixel margin, text may start at x = 10 + 40 + 3 = 53 and must end by 150 - 20 - 3
    // = 127. These are the column limits the checks below use.
    m_panel.indentLeft = 40;
    m_panel.indentRight = 20;
    m_panel.Draw();
    EXPECT_EQ(countInRect(Rect{10, 10, 53, 70}, kGrey), 43 * 60) << "nothing left of the indent";
    EXPECT_EQ(countInRect(Rect{127, 10, 150, 70}, kGrey), 23 * 60) << "nothing right of it";
    EXPECT_LT(countInRect(Rect{53, 13, 127, 30}, kGrey), 74 * 17) << "the line at the top";
    // A single line takes the top of the text area, and below y 32 only fill remains.
    EXPECT_EQ(countInRect(Rect{53, 32, 127, 70}, kGrey), 74 * 38);

    m_panel.centreVertically = true;
    m_panel.Draw();
    // Centred vertically, the one line moves into rows 30 to 50, the middle 20 of the panel's 60,
    // leaving 20 clear rows above and 20 below.
    EXPECT_EQ(countInRect(Rect{10, 10, 150, 30}, kGrey), 140 * 20) << "nothing at the top";
    EXPECT_EQ(countInRect(Rect{10, 50, 150, 70}, kGrey), 140 * 20) << "nor at the bottom";
    EXPECT_LT(countInRect(Rect{53, 30, 127, 50}, kGrey), 74 * 20) << "the line in the middle";
}

TEST_F(PanelTest, TextFitsWhenEveryWordAndEveryLineIsInside)
{
    struct Case {
        const char* name;
        Rect bounds;
        std::vector<std::string> lines;
        bool fits;
    };
    // TextFits needs every word to fit the text width and all lines, after wrapping, to fit the
    // height; an empty list fits. The 50-pixel-wide panel cannot hold the unbreakable time string.
    // The 20-pixel-high panels cannot hold a second line, whether the line is given or made by
    // wrapping.
    const Case cases[] = {
        {"one short line", Rect{10, 10, 150, 70}, {"3 slides"}, true},
        {"no lines", Rect{10, 10, 150, 70}, {}, true},
        {"a long line wraps into the height", Rect{10, 10, 150, 70}, {"Running time: 3:00:03 and more words"}, true},
        {"a word wider than the panel", Rect{10, 10, 60, 70}, {"Running time: 277777:46:40"}, false},
        {"lines below the bottom", Rect{10, 10, 150, 30}, {"Slides: 12", "Running time: 1:05"}, false},
        {"a wrapped line below the bottom", Rect{10, 10, 110, 30}, {"Running time: 3:00:03"}, false},
    };
    for (const Case& c : cases) {
        // Only bounds and lines change between cases. The font and indents from SetUp stay, so the
        // widths measured depend on them.
        m_panel.bounds = c.bounds;
        m_panel.lines = c.lines;
        EXPECT_EQ(m_panel.TextFits(), c.fits) << c.name;
    }
}

TEST_F(PanelTest, APictureBackgroundShowsUprightAndWithoutItNothingIsDrawn)
{
    m_panel.pictureBackground = true;
    m_panel.lines = {"text"};
    m_panel.Draw();
    // With pictureBackground set but no picture loaded, Draw leaves the window untouched, text
    // included.
    EXPECT_EQ(countInRect(Rect{0, 0, 200, 150}, kBackground), 200 * 150) << "not even the text";

    // The picture matches the panel's 140 by 60 size, and only its first row is red. Red at the
    // panel's top row (y 10) and blue at rows 11 and 69 show the first row is placed at the top.
    m_panel.upPicture = solidImg32(140, 60, kBlue);
    for (int x = 0; x < 140; ++x)
        m_panel.upPicture.setPixel(x, 0, kRed);  // the file's top row
    m_panel.lines.clear();
    m_panel.Draw();
    EXPECT_EQ(m_window.pixel(20, 10), kRed);
    EXPECT_EQ(m_window.pixel(20, 11), kBlue);
    EXPECT_EQ(m_window.pixel(20, 69), kBlue);
}

TEST_F(PanelTest, APanelPlaysOneFilmstripAtATime)
{
    const std::string script = writeText("Tip.txt", "PlayFilmstrip\nTip/a.bmp,0.5\n");
    // Each PlayFilmstrip call stops the panel's running filmstrip and starts one with the next id.
    // A script that cannot be read leaves filmstripId at -1 and no animation in CUIAnimList.
    m_panel.PlayFilmstrip(script, Rect{20, 20, 60, 50});
    const int first = m_panel.filmstripId;
    EXPECT_EQ(CUIAnimList::IsPlaying(first), 1);
    m_panel.PlayFilmstrip(script, Rect{20, 20, 60, 50});
    EXPECT_EQ(m_panel.filmstripId, first + 1);
    EXPECT_EQ(CUIAnimList::IsPlaying(first), 0) << "the previous one is stopped";
    m_panel.PlayFilmstrip(m_system + "/missing.txt", Rect{20, 20, 60, 50});
    EXPECT_EQ(m_panel.filmstripId, -1);
    EXPECT_EQ(CUIAnimList::Count(), 0u);
}

TEST_F(PanelTest, HiddenOrUnplacedPanelsDrawNothing)
{
    // Three cases must each draw nothing: a hidden panel, empty bounds, and bounds whose right
    // edge lies left of the left edge. One check of the whole window afterwards covers all three.
    m_panel.visible = false;
    m_panel.Draw();
    m_panel.visible = true;
    m_panel.bounds = Rect{};
    m_panel.Draw();
    m_panel.bounds = Rect{0, 0, -50, 20};
    m_panel.Draw();
    EXPECT_EQ(countInRect(Rect{0, 0, 200, 150}, kBackground), 200 * 150);
}

namespace {

using Lines = std::vector<std::string>;

constexpr int64_t kNoonPastFive = 1073260800 + 12 * 3600 + 5 * 60;  // 2004-01-05 12:05 UTC

// Gives every asset kind the same path, date, stored size, edited dimensions, topic and caption,
// so the expected lines differ only in what each kind adds or leaves out. A storedSize of 0 makes
// SetItemInfo take the size from the file itself.
void describe(CAssetBase& item, const std::string& path, int32_t storedSize)
{
    item.path = path;
    item.date = kNoonPastFive;
    item.sourceFileSize = storedSize;
    item.editedWidth = 1600;
    item.editedHeight = 1200;
    item.topic = "Trip";
    item.caption = "Sunset at the pier";
}

}  // namespace

TEST(StatusItemInfo, APictureShowsItsFileInformation)
{
    CAssetImage picture;
    describe(picture, "/home/u/Pictures/KVT/Trip/OneStar/beach.jpg", 10485760);
    CStatusInfoBar panel;
    // Stale lines are set first, so the check shows SetItemInfo replaces the list instead of
    // appending to it.
    panel.lines = {"old"};
    panel.SetItemInfo(&picture);
    // File name from the path's last component, date with time, size through FormatSize (10485760
    // bytes is exactly 10.0 MB), dimensions as width x height, then topic and caption. itemSize
    // keeps the size text on its own.
    EXPECT_EQ(panel.lines, (Lines{"File name: beach.jpg", "Created: 1/5/2004 12:05 P.M.", "File size: 10.0 MB",
                                  "Dimensions: 1600 x 1200", "Topic: Trip", "Caption: Sunset at the pier"}));
    EXPECT_EQ(panel.itemSize, "10.0 MB");

    // A null asset empties the lines.
    panel.SetItemInfo(nullptr);
    EXPECT_TRUE(panel.lines.empty());
}

TEST(StatusItemInfo, WithoutAStoredSizeTheFileIsAskedAndAMissingOneShowsZero)
{
    const std::string folder = testsupport::makeTempFolder("info");
    testsupport::writeFile(folder + "/kept.jpg", std::string(25000, 'x'));
    CAssetImage picture;
    CStatusInfoBar panel;

    describe(picture, folder + "/kept.jpg", 0);
    panel.SetItemInfo(&picture);
    // 25000 bytes is 24.4 KiB, cut down to the multiple of ten: 20 KB.
    EXPECT_EQ(panel.lines[2], "File size: 20 KB");

    describe(picture, folder + "/gone.jpg", 0);
    panel.SetItemInfo(&picture);
    // A file that is not there shows 0 KB instead of failing.
    EXPECT_EQ(panel.lines[2], "File size: 0 KB");

    describe(picture, "no-extension", 100);
    panel.SetItemInfo(&picture);
    EXPECT_EQ(panel.lines[0], "File name: ") << "a path without a dot names no file";

    describe(picture, "C:\\Pictures\\old.jpg", 100);
    panel.SetItemInfo(&picture);
    // Backslashes separate path components too, so only the name after the last one is shown.
    EXPECT_EQ(panel.lines[0], "File name: old.jpg");
}

TEST(StatusItemInfo, AVideoAddsItsRunningTime)
{
    CAssetVideo video;
    describe(video, testsupport::makeTempFolder("video") + "/missing.avi", 2048000);
    CStatusInfoBar panel;
    panel.SetItemInfo(&video);
    // A video gets a seventh line, its running time, after the six a picture has. Its stored
    // 2048000 bytes are 1.95 MiB, shown as 2.0 MB.
    ASSERT_EQ(panel.lines.size(), 7u);
    EXPECT_EQ(panel.lines[2], "File size: 2.0 MB");
    EXPECT_EQ(panel.lines[6], "Running time: 0:00") << "a file that cannot be read has no length";
}

// A show has no dimensions to show: its slides have theirs.
TEST(StatusItemInfo, AShowHasNoDimensionsLine)
{
    CAssetSlideShow show;
    describe(show, "/home/u/Pictures/KVT/_Slideshow/Trip.qvr", 4096000);
    CStatusInfoBar panel;
    panel.SetItemInfo(&show);
    // 4096000 bytes is 3.91 MiB, shown as 3.9 MB. itemDimensions stays empty along with the
    // missing line.
    EXPECT_EQ(panel.lines, (Lines{"File name: Trip.qvr", "Created: 1/5/2004 12:05 P.M.", "File size: 3.9 MB",
                                  "Topic: Trip", "Caption: Sunset at the pier"}));
    EXPECT_EQ(panel.itemDimensions, "");
}
