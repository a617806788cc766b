// Bars and filmstrips read from picture files through the program's loaders.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Fakes.h"
#include "ScreenFixture.h"
#include "platform/WindowMessages.h"
#include "shell/CUIAnim.h"
#include "shell/CUIBar.h"

using platform::Rect;
using platform::Point;
using testsupport::halvesImage;
using testsupport::solidImage;

namespace {

// Colours are 0x00RRGGBB values compared straight with window pixels; kBackground differs from all
// three, so a pixel that still reads kBackground was not drawn by the bar.
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kBackground = 0x00101010;

class BarFilesTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Filling after the base SetUp means every test starts on kBackground, whatever the
        // fixture left in the surface.
        m_window.surface().fill(QColor::fromRgb(kBackground));
    }
};

}  // namespace

// The name "mirror" finds "mirror_up.dat". The bar covers rows 30 to 49; red, the file's top half,
// comes out in rows 40 to 49 and blue in 31 to 39, so the bar shows its file upside down. A load
// that succeeds shows no message box.
TEST_F(BarFilesTest, ABarShowsItsPictureFileMirrored)
{
    writePicture("mirror_up.dat", halvesImage(40, 20, kRed, kBlue));
    CUIBar bar;
    bar.Create(Rect{20, 30, 60, 50}, &m_window, kLayoutArt, "mirror", false);
    ASSERT_TRUE(bar.upPicture.hasPixels());
    EXPECT_EQ(bar.upPicture.width(), 40);
    bar.Draw();
    EXPECT_EQ(m_window.pixel(30, 31), kBlue);
    EXPECT_EQ(m_window.pixel(30, 39), kBlue);
    EXPECT_EQ(m_window.pixel(30, 40), kRed) << "the file's top half shows in the lower half";
    EXPECT_EQ(m_window.pixel(30, 49), kRed);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

// With kLayoutButton and true the bar reads all four "play_" files; the white mask makes every
// point of the bar hit. Moving over it shows the over picture, pressing shows the down picture,
// and releasing inside returns 1.
TEST_F(BarFilesTest, HoverAndPressedPicturesComeFromTheirFiles)
{
    writePicture("play_up.dat", solidImage(40, 20, kRed));
    writePicture("play_over.dat", solidImage(40, 20, kGreen));
    writePicture("play_down.dat", solidImage(40, 20, kBlue));
    writePicture("play_mask.dat", solidImage(40, 20, 0x00FFFFFF));
    CUIBar bar;
    bar.Create(Rect{20, 30, 60, 50}, &m_window, kLayoutButton, "play", true);
    EXPECT_TRUE(bar.HasMask());
    bar.Draw();
    EXPECT_EQ(m_window.pixel(40, 40), kRed);
    bar.OnMouseMove(0, Point{40, 40});
    bar.Draw();
    EXPECT_EQ(m_window.pixel(40, 40), kGreen);
    bar.OnLButtonDown(Point{40, 40});
    bar.Draw();
    EXPECT_EQ(m_window.pixel(40, 40), kBlue);
    EXPECT_EQ(bar.OnLButtonUp(Point{40, 40}), 1);
}

TEST_F(BarFilesTest, MaskPixelsWithLittleGreenAreNoHitAndMasksReadUpright)
{
    // Mask rows 0-9 (the file's top) hit on their right half only; rows 10-19 never hit.
    QImage mask = solidImage(40, 20, 0x00000000);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 40; ++x)
            mask.setPixel(x, y, x < 20 ? 0xFF000900u /* green 9 */ : 0xFF000A00u /* green 10 */);
    }
    writePicture("masked_up.dat", solidImage(40, 20, kRed));
    writePicture("masked_mask.dat", mask);
    CUIBar bar;
    bar.Create(Rect{20, 30, 60, 50}, &m_window, kLayoutButton, "masked", true);
    ASSERT_TRUE(bar.HasMask());

    // Window (25,32) is mask column 5, row 2: green 9.
    bar.OnLButtonDown(Point{25, 32});
    EXPECT_EQ(bar.OnLButtonUp(Point{25, 32}), 0) << "green 9 is no hit";
    // Window (45,32) is mask column 25, row 2: green 10.
    bar.OnLButtonDown(Point{45, 32});
    EXPECT_EQ(bar.OnLButtonUp(Point{45, 32}), 1) << "green 10 hits";
    // Window (45,45) is mask row 15, which stays all zero; a mask read upside down would put this
    // point among the rows that hit.
    bar.OnLButtonDown(Point{45, 45});
    EXPECT_EQ(bar.OnLButtonUp(Point{45, 45}), 0) << "the lower half of the bar is the mask's lower half";
}

TEST_F(BarFilesTest, AMaskSmallerThanTheBarHitsOnlyWhereItReaches)
{
    // The 10 x 10 mask holds 100 pixels but the bar is 40 wide: the hit test reads the mask as one
    // run of pixels at index y * 40 + x, the bar's width serving as the row length, and any index
    // from 100 on is no hit.
    writePicture("small_mask.dat", solidImage(10, 10, 0x00FFFFFF));
    CUIBar bar;
    bar.Create(Rect{0, 0, 40, 20}, &m_window, kLayoutButton, "small", true);
    ASSERT_TRUE(bar.HasMask());
    EXPECT_TRUE(bar.HitTest(Point{0, 0}));
    EXPECT_TRUE(bar.HitTest(Point{39, 1}));   // index 79 < 100
    EXPECT_TRUE(bar.HitTest(Point{19, 2}));   // index 99
    EXPECT_FALSE(bar.HitTest(Point{20, 2}));  // index 100: past the mask
    // (5,19) gives index 19 * 40 + 5 = 765, far past the mask.
    EXPECT_FALSE(bar.HitTest(Point{5, 19}));
}

namespace {

class FilmstripTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Black fill: the first filmstrip test checks that pixel (9,9), just outside kRect, still
        // reads 0.
        m_window.surface().fill(0);
    }

    // Moves the test clock on by seconds, then runs the animation timer for id once, as a window
    // timer would; a zero step only lets the animation draw at the current time.
    void tick(int id, double seconds = 0)
    {
        testsupport::clock().advance(seconds);
        CUIAnimList::TimerProc(&m_window, id);
    }

    static constexpr Rect kRect{10, 10, 50, 40};
};

// Counts the animation-ended messages that reach the window; returning false lets each event go on
// to the window as usual.
class CountingFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == platform::WindowMessage::eventType() &&
            static_cast<platform::WindowMessage*>(e)->message() == platform::kWmUser201AnimationEnded)
            ++ended;
        return false;
    }
    int ended = 0;
};

}  // namespace

// The script's first line names the kind, then each line gives a picture path and its seconds;
// CRLF endings and both slash kinds are read. Traced: the first frame shows from 0 to 0.5 s, the
// second from 0.5 s, and at 1.5 s the show is over but its end is posted only on the tick after,
// and only once.
TEST_F(FilmstripTest, FramesShowForTheirSecondsAndTheEndIsPostedOnce)
{
    writePicture("Film/first.bmp", halvesImage(8, 6, kRed, kGreen));
    writePicture("Film/second.bmp", solidImage(8, 6, kBlue));
    const std::string script = writeText("Test.txt", "PlayFilmstrip\r\nFilm\\first.bmp,0.5\r\nFilm/second.bmp,1.0\r\n");
    CountingFilter counter;
    m_window.installEventFilter(&counter);

    const int id = CUIAnimList::PlayFilmstrip(&m_window, kRect, script, nullptr);
    ASSERT_GE(id, 1000);
    tick(id);
    // The 8 x 6 frame is stretched over kRect's 40 x 30 pixels: red, the file's top, reaches row
    // 11 and green row 38, so frames are not turned over the way bar pictures are.
    EXPECT_EQ(m_window.pixel(20, 11), kRed) << "frames show upright";
    EXPECT_EQ(m_window.pixel(20, 38), kGreen);
    tick(id, 0.4);
    EXPECT_EQ(m_window.pixel(20, 11), kRed);
    tick(id, 0.1);  // 0.5 s: the second frame
    EXPECT_EQ(m_window.pixel(20, 11), kBlue);
    tick(id, 0.9);
    // At 1.4 s the second frame's full second has not run out.
    EXPECT_EQ(CUIAnimList::IsPlaying(id), 1);
    tick(id, 0.1);  // 1.5 s: done, the last picture stays
    EXPECT_EQ(m_window.pixel(20, 38), kBlue);
    QCoreApplication::processEvents();
    // Still 0 after events are processed: the tick that reached 1.5 s drew the last frame but
    // posted nothing.
    EXPECT_EQ(counter.ended, 0);
    tick(id);
    EXPECT_EQ(CUIAnimList::IsPlaying(id), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.ended, 1);
    // Ticks after the end post nothing more.
    tick(id, 5.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.ended, 1);
    EXPECT_EQ(m_window.pixel(9, 9), 0u) << "nothing outside the rectangle";
}

TEST_F(FilmstripTest, AFrameThatCannotBeLoadedLeavesThePreviousOne)
{
    writePicture("one.bmp", solidImage(4, 4, kRed));
    const std::string script = writeText("Gap.txt", "PlayFilmstrip\none.bmp,0.2\nmissing.bmp,0.2\n");
    const int id = CUIAnimList::PlayFilmstrip(&m_window, kRect, script, nullptr);
    tick(id);
    tick(id, 0.25);
    EXPECT_EQ(m_window.pixel(30, 30), kRed);
}
