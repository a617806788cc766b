/*
 * Tests for CUIBar, a rectangle in a window that acts as a button, a piece of art or a text field.
 * The fixture fills the window with a background colour. makeColouredButton gives a bar solid up,
 * over and down pictures, so the picture that is drawn, and with it the bar's state, can be read
 * from a single pixel. The tests call the mouse and key handlers directly, then call Draw and
 * inspect the bar's fields or the window's pixels. They cover the click rules, the toggle, picture
 * mirroring and stretching, magenta transparency, text editing, font clamping and mask loading.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "ScreenFixture.h"
#include "platform/VirtualKeys.h"
#include "shell/CUIBar.h"
#include "TestEnv.h"

using platform::Rect;
using platform::Point;
using testsupport::solidImg32;

namespace {

constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kYellow = 0x00FFFF00;
// When a bar is transparent, pixels of this colour are not drawn.
constexpr uint32_t kMagentaPixel = 0x00FF00FF;
// Any pixel the bar did not draw keeps this colour.
constexpr uint32_t kBackground = 0x00101010;

class BarTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_window.surface().fill(QColor::fromRgb(kBackground));
    }

    // A button over (20,30)-(60,50) with up red, hover green and pressed blue pictures.
    void makeColouredButton(CUIBar& bar, int kind = kLayoutButton)
    {
        // An empty name loads no files, which a later test checks, so the bar's pictures come only
        // from the solid fills below.
        bar.Create(kBounds, &m_window, kind, "", false);
        bar.upPicture = solidImg32(40, 20, kRed);
        bar.overPicture = solidImg32(40, 20, kGreen);
        bar.downPicture = solidImg32(40, 20, kBlue);
    }

    // The point (40,40) is the middle of kBounds.
    uint32_t centre() const { return m_window.pixel(40, 40); }

    static constexpr Rect kBounds{20, 30, 60, 50};
    static constexpr Point kInside{25, 35};
    static constexpr Point kOutside{100, 100};
};

}  // namespace

TEST_F(BarTest, PressAndReleaseInsideIsAClick)
{
    CUIBar bar;
    makeColouredButton(bar);
    bar.OnLButtonDown(kInside);
    EXPECT_EQ(bar.state, CUIBar::kStatePressed);
    EXPECT_TRUE(bar.redraw);
    // While the left button is held, a move inside keeps the press. OnLButtonUp returns 1 when the
    // release counts as a click.
    EXPECT_EQ(bar.OnMouseMove(CUIBar::kLeftButton, Point{26, 36}), 1);
    EXPECT_EQ(bar.OnLButtonUp(Point{30, 40}), 1);
    EXPECT_EQ(bar.state, CUIBar::kStateHover);
    // The toggle state flips even though toggleMode is off.
    EXPECT_TRUE(bar.toggleState) << "every click flips the toggle state";
    EXPECT_FALSE(bar.pressedInside);
}

TEST_F(BarTest, LeavingBeforeTheReleaseIsNoClick)
{
    CUIBar bar;
    makeColouredButton(bar);
    bar.OnLButtonDown(kInside);
    // Moving out while the button is held drops the bar back to normal, and the release outside
    // returns 0, so the toggle is left unchanged.
    EXPECT_EQ(bar.OnMouseMove(CUIBar::kLeftButton, kOutside), 1);
    EXPECT_EQ(bar.state, CUIBar::kStateNormal);
    EXPECT_EQ(bar.OnLButtonUp(kOutside), 0);
    EXPECT_FALSE(bar.toggleState);

    // Pressing outside and releasing inside is no click either.
    bar.OnLButtonDown(kOutside);
    bar.OnMouseMove(CUIBar::kLeftButton, kInside);
    EXPECT_EQ(bar.state, CUIBar::kStateNormal);
    EXPECT_EQ(bar.OnLButtonUp(kInside), 0);
    EXPECT_EQ(bar.state, CUIBar::kStateHover);

    // Coming back inside with the button still down shows it pressed again.
    bar.OnLButtonDown(kInside);
    bar.OnMouseMove(CUIBar::kLeftButton, kOutside);
    bar.OnMouseMove(CUIBar::kLeftButton, kInside);
    EXPECT_EQ(bar.state, CUIBar::kStatePressed);
    EXPECT_EQ(bar.OnLButtonUp(kInside), 1);
}

TEST_F(BarTest, ArtBarsIgnoreTheMouse)
{
    CUIBar bar;
    makeColouredButton(bar, kLayoutArt);
    // A bar created as art is not interactive, so its handlers return 0 and neither its state nor
    // its redraw flag changes.
    EXPECT_FALSE(bar.interactive);
    bar.OnLButtonDown(kInside);
    EXPECT_EQ(bar.OnMouseMove(0, kInside), 0);
    EXPECT_EQ(bar.OnLButtonUp(kInside), 0);
    EXPECT_EQ(bar.state, CUIBar::kStateNormal);
    EXPECT_FALSE(bar.redraw);
}

TEST_F(BarTest, HoverAndPressedPicturesAppearInTheWindow)
{
    CUIBar bar;
    makeColouredButton(bar);
    bar.Draw();
    EXPECT_EQ(centre(), kRed);
    bar.OnMouseMove(0, kInside);
    ASSERT_TRUE(bar.redraw);
    bar.Draw();
    // Draw clears the redraw flag that the hover move set.
    EXPECT_FALSE(bar.redraw);
    EXPECT_EQ(centre(), kGreen);
    bar.OnLButtonDown(kInside);
    bar.Draw();
    EXPECT_EQ(centre(), kBlue);
    // The right edge is exclusive, so x=60 lies outside the bar, just as x=19 does.
    EXPECT_EQ(m_window.pixel(19, 40), kBackground);
    EXPECT_EQ(m_window.pixel(60, 40), kBackground);

    // In toggle mode the pressed picture shows while the toggle state is on.
    bar.OnLButtonUp(kInside);
    // In toggle mode the picture follows toggleState, which the click just above set to true.
    bar.toggleMode = true;
    bar.Draw();
    EXPECT_EQ(centre(), kBlue);
    bar.toggleState = false;
    bar.Draw();
    EXPECT_EQ(centre(), kRed);
}

TEST_F(BarTest, PicturesShowMirroredTopToBottom)
{
    // Row 0 of a rendered picture is its file's top row, and the window shows it at the bottom.
    CUIBar bar;
    bar.Create(kBounds, &m_window, kLayoutArt, "", false);
    // The picture is exactly the bar's size, so rows map one to one. Its red rows 0..9 appear at
    // window rows 40..49, at the bottom.
    bar.upPicture = solidImg32(40, 20, kBlue);
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 40; ++x)
            bar.upPicture.setPixel(x, r, kRed);
    bar.Draw();
    EXPECT_EQ(m_window.pixel(30, 31), kBlue);
    EXPECT_EQ(m_window.pixel(30, 39), kBlue);
    EXPECT_EQ(m_window.pixel(30, 40), kRed);
    EXPECT_EQ(m_window.pixel(30, 49), kRed);
}

TEST_F(BarTest, PicturesAreStretchedToTheBarAndMagentaIsNotDrawn)
{
    CUIBar bar;
    bar.Create(kBounds, &m_window, kLayoutArt, "", false);
    // The 4 by 2 picture is stretched over 40 by 20, so each of its pixels covers a 10 by 10
    // block. After the mirroring, pixel (0,1) covers x 20..29 and y 30..39.
    bar.upPicture = solidImg32(4, 2, kYellow);
    bar.upPicture.setPixel(0, 1, kMagentaPixel);  // top-left quarter as shown
    bar.Draw();
    EXPECT_EQ(m_window.pixel(21, 31), kBackground);
    EXPECT_EQ(m_window.pixel(27, 37), kBackground);
    EXPECT_EQ(m_window.pixel(36, 34), kYellow);
    EXPECT_EQ(m_window.pixel(24, 45), kYellow);
    // The last pixel at (59,49) is drawn, so the stretch reaches the bar's right and bottom edges.
    EXPECT_EQ(m_window.pixel(59, 49), kYellow);

    // Transparency was on after Create. With it off, the magenta block is drawn.
    bar.transparent = false;
    bar.Draw();
    EXPECT_EQ(m_window.pixel(24, 34), kMagentaPixel);
}

TEST_F(BarTest, OddRectanglesDrawNothing)
{
    for (const Rect r : {Rect{10, 10, 10, 40}, Rect{10, 10, 5, 40}, Rect{0, 0, 1'000'000'000, 1'000'000'000},
                         Rect{-1'000'000'000, 0, 1'000'000'000, 10}}) {
        CUIBar bar;
        bar.Create(r, &m_window, kLayoutArt, "", false);
        bar.upPicture = solidImg32(4, 4, kRed);
        bar.Draw();
        // The points checked lie inside each of the odd rectangles, and they still show the
        // background.
        EXPECT_EQ(m_window.pixel(10, 10), kBackground);
        EXPECT_EQ(m_window.pixel(0, 5), kBackground);
    }
}

TEST_F(BarTest, TypingReplacesTheSelectedTextAndAcceptsOnlyLettersDigitsAndBlanks)
{
    using namespace platform;
    CUIBar bar;
    // A new text bar holds "NO TOPIC". A click gives it the focus and selects characters 0..7, and
    // the first accepted key replaces that selection.
    bar.Create(kBounds, &m_window, kLayoutText, "", false);
    EXPECT_EQ(bar.text, "NO TOPIC");
    bar.OnLButtonDown(kInside);
    EXPECT_TRUE(bar.focus);
    EXPECT_EQ(bar.selectionStart, 0);
    EXPECT_EQ(bar.selectionEnd, 7);
    bar.OnKeyDown('A');
    EXPECT_EQ(bar.text, "A");

    // Keypad codes sit among the lower-case letters, and symbols among the printable characters:
    // neither may type anything.
    for (const int code : {vk::kNumpad0 + 1, vk::kMultiply, vk::kOemPeriod, vk::kF1, 0x1FF, -1, int('a')})
        bar.OnKeyDown(code);
    EXPECT_EQ(bar.text, "A");
    bar.OnKeyDown('7');
    bar.OnKeyDown(vk::kSpace);
    bar.OnKeyDown('Z');
    EXPECT_EQ(bar.text, "A7 Z");
    bar.OnKeyDown(vk::kBack);
    // Backspace and then Delete together remove the Z and the blank.
    bar.OnKeyDown(vk::kDelete);
    EXPECT_EQ(bar.text, "A7");
    // Return drops the focus and sets the state back to normal.
    bar.OnKeyDown(vk::kReturn);
    EXPECT_FALSE(bar.focus);
    EXPECT_EQ(bar.state, CUIBar::kStateNormal);
    bar.OnKeyDown('B');
    EXPECT_EQ(bar.text, "A7") << "without the focus keys change nothing";
}

TEST_F(BarTest, ASelectionShowsWhiteOnBlue)
{
    CUIBar bar;
    // The bar is made wide so the selected text fills enough of it for the count of more than 100
    // blue pixels.
    bar.Create(Rect{10, 10, 190, 40}, &m_window, kLayoutText, "", false);
    bar.upPicture = solidImg32(180, 30, kYellow);
    bar.downPicture = solidImg32(180, 30, kGreen);
    bar.OnLButtonDown(Point{50, 20});
    bar.Draw();
    int blue = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 190; ++x)
            blue += m_window.pixel(x, y) == kBlue;
    EXPECT_GT(blue, 100);
    EXPECT_EQ(m_window.pixel(188, 12), kGreen) << "the focused text bar shows its pressed picture";
}

TEST_F(BarTest, FontSizesAreKeptWithinSixToTwentyFourPoints)
{
    struct Case {
        int points;
        int height;
    };
    // Heights are negative and about 4/3 of the point size, so 12 gives -16 and 24 gives -32. A
    // size of 0 is treated like 10, 3 is raised to 6, and 30 is lowered to 24.
    const Case cases[] = {{0, -13}, {3, -8}, {6, -8}, {10, -13}, {12, -16}, {24, -32}, {30, -32}};
    CUIBar bar;
    for (const Case& c : cases) {
        // An empty face name falls back to Arial.
        bar.SetFont("", platform::colourRef(1, 2, 3), 1, c.points);
        EXPECT_EQ(bar.font.height, c.height) << c.points;
        EXPECT_EQ(bar.font.face, "Arial");
    }
    EXPECT_EQ(bar.textColour, platform::colourRef(1, 2, 3));
    EXPECT_EQ(bar.textFormat, 1);
}

TEST_F(BarTest, ABarWithoutANameLooksForNothing)
{
    CUIBar bar;
    bar.Create(kBounds, &m_window, kLayoutButton, "", true);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    EXPECT_FALSE(bar.HasMask());
    EXPECT_FALSE(bar.upPicture.hasPixels());
    bar.Draw();
    EXPECT_EQ(centre(), kBackground);
}

TEST_F(BarTest, AMissingMaskIsReportedAndTheWholeBarHits)
{
    CUIBar bar;
    // The mask is looked for as the system folder plus the name plus "_mask.dat", and a failure to
    // load it shows a message box. Without a mask, HitTest uses the rectangle, whose right edge at
    // 60 is exclusive.
    bar.Create(kBounds, &m_window, kLayoutButton, "nomask", true);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "Cannot load: " + m_system + "/nomask_mask.dat");
    EXPECT_FALSE(bar.HasMask());
    EXPECT_TRUE(bar.HitTest(Point{20, 30}));
    EXPECT_TRUE(bar.HitTest(Point{59, 49}));
    EXPECT_FALSE(bar.HitTest(Point{60, 49}));
}
