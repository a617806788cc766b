/*
 * Tests for CUIAnimList, which plays colour-reveal, picture-slide and filmstrip animations into a
 * window, and for the filmstrip script parser. The fixture paints a red-over-green square into a
 * fresh window. tick() advances the fake clock and then calls the static TimerProc directly, so a
 * test can step an animation frame by frame and read pixels between frames. The tests check the
 * pixels part way through, the end sequence (callback first, then a posted message), how ids are
 * handed out, removal when the window is destroyed, and the rejection of bad input. One test lets
 * the window's own timer drive playback through the event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>

#include "Fakes.h"
#include "ScreenFixture.h"
#include "platform/WindowMessages.h"
#include "shell/CUIAnim.h"

using platform::Rect;
using platform::WindowMessage;
using testsupport::solidImg32;

namespace {

// Expected colours have a zero top byte. SetUp writes opaque 0xFF-topped values, yet the
// assertions compare the pixels read back against these, so pixel() returns colours without that
// byte.
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kFill = 0x00202080;

// A window that counts the animation-ended messages it receives.
class MessageWindow : public platform::SurfaceWidget {
public:
    // At 120 by 100 the window is large enough to hold the (70,70)-(80,80) rectangle used by the
    // id test.
    MessageWindow() { resize(120, 100); }
    void onMessage(const WindowMessage& m) override
    {
        // Only the animation-ended message is counted, so other traffic to the window cannot
        // change the counts the tests expect.
        if (m.message() == platform::kWmUser201AnimationEnded)
            ++ended;
    }
    int ended = 0;
};

// The end callback is a plain function with no context, so it counts into a global, and SetUp
// resets that global for each test.
int g_callbacks = 0;
void countCallback() { ++g_callbacks; }

class AnimTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        g_callbacks = 0;
        m_screen = std::make_unique<MessageWindow>();
        // The rectangle (20,20)-(60,60): red in its top half, green in its bottom half.
        m_screen->surface().fill(0);
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 60; ++x)
                m_screen->surface().setPixel(x, y, y < 40 ? 0xFFFF0000u : 0xFF00FF00u);
    }

    // With seconds at 0 a tick redraws at the current time. The first tick after a Play call draws
    // the start frame.
    void tick(int id, double seconds = 0)
    {
        testsupport::clock().advance(seconds);
        CUIAnimList::TimerProc(m_screen.get(), id);
    }

    uint32_t at(int x, int y) const { return m_screen->pixel(x, y); }

    // This rectangle is 40 by 40, with red rows 20..39 and green rows 40..59, so half its height
    // is 20 pixels.
    static constexpr Rect kRect{20, 20, 60, 60};
    std::unique_ptr<MessageWindow> m_screen;
};

}  // namespace

TEST_F(AnimTest, AColourRevealMovesTheContentDownAndEndsInItsFillColour)
{
    // The duration is 0.25 s and the direction is 3, which the direction table below shows moving
    // the content down.
    const int id = CUIAnimList::PlayColourReveal(m_screen.get(), kRect, 0.25f, 3, kFill, countCallback);
    ASSERT_GE(id, 1000);
    EXPECT_TRUE(m_screen->timers().isActive(id));
    tick(id);
    EXPECT_EQ(at(30, 20), kRed);
    EXPECT_EQ(at(30, 59), kGreen);

    // At 0.125 s of 0.25 s the content is shifted 20 rows. The red rows 20..39 now sit at 40..59,
    // green is pushed out, and rows 20..39 show the fill.
    tick(id, 0.125);  // half way: moved down by half the height
    EXPECT_EQ(at(30, 20), kFill);
    EXPECT_EQ(at(30, 39), kFill);
    EXPECT_EQ(at(30, 40), kRed);
    EXPECT_EQ(at(30, 59), kRed);
    EXPECT_EQ(at(30, 60), 0u) << "nothing outside the rectangle changes";

    // After 0.325 s in total the duration has passed and the square is all fill, but the animation
    // still counts as playing until the next tick.
    tick(id, 0.2);
    for (int y = 20; y < 60; y += 3)
        EXPECT_EQ(at(45, y), kFill) << y;
    EXPECT_EQ(CUIAnimList::IsPlaying(id), 1);
    EXPECT_EQ(g_callbacks, 0);

    // The animation ends on the first tick after its duration has passed: the callback runs, the
    // timer stops and the id is dropped.
    tick(id);  // the tick after the end: callback, message, gone
    EXPECT_EQ(CUIAnimList::IsPlaying(id), 0);
    EXPECT_FALSE(m_screen->timers().isActive(id));
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(m_screen->ended, 0) << "the message is posted, not sent";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_screen->ended, 1);
    // A tick for an id that has already ended posts no second message.
    tick(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_screen->ended, 1);
}

TEST_F(AnimTest, ColourRevealsInEveryDirection)
{
    struct Case {
        int direction;
        int x, y;  // a point the content has left half way
        int cx, cy;  // a point now showing the content's red top-left quarter
    };
    // With 1 s and a tick at 0.5 s, each case has moved the content 20 pixels. Moving left, x
    // 40..59 becomes fill and (20,30) shows what was at (40,30). Moving up, (30,20) shows the
    // green from row 40.
    const Case cases[] = {
        {0, 50, 30, 20, 30},  // left
        {1, 30, 50, 30, 20},  // up: red leaves, green reaches the top
        {2, 25, 30, 45, 30},  // right
        {3, 30, 25, 30, 45},  // down
    };
    for (const Case& c : cases) {
        const int id = CUIAnimList::PlayColourReveal(m_screen.get(), kRect, 1.0f, c.direction, kFill, nullptr);
        tick(id);
        tick(id, 0.5);
        EXPECT_EQ(at(c.x, c.y), kFill) << c.direction;
        EXPECT_EQ(at(c.cx, c.cy), c.direction == 1 ? kGreen : kRed) << c.direction;
        // Each reveal overwrites the square, so the test stops the animation and repaints the
        // square before the next direction.
        CUIAnimList::Stop(id);
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 60; ++x)
                m_screen->surface().setPixel(x, y, y < 40 ? 0xFFFF0000u : 0xFF00FF00u);
    }
}

TEST_F(AnimTest, APictureSlidesInFromTheBottomUpright)
{
    Img32 picture = solidImg32(10, 10, kBlue);
    for (int x = 0; x < 10; ++x)
        picture.setPixel(x, 0, 0x00FFFF00);  // the picture's top row, as loaded
    // Direction 1 slides the picture up from below. The 10 by 10 picture is stretched over the 40
    // by 40 rectangle, with its row 0 drawn at the top edge.
    const int id = CUIAnimList::PlayImageAnim(m_screen.get(), kRect, 1.0f, 1, picture, nullptr);
    ASSERT_GE(id, 1000);
    tick(id);
    EXPECT_EQ(at(30, 25), kRed) << "at the start the picture is still below the rectangle";
    tick(id, 0.5);
    EXPECT_EQ(at(30, 25), kRed);
    EXPECT_EQ(at(30, 39), kRed);
    EXPECT_EQ(at(30, 40), 0x00FFFF00u) << "its top edge half way up";
    EXPECT_EQ(at(30, 59), kBlue);
    // By 1.1 s the 1 s slide is over and the picture covers the whole rectangle.
    tick(id, 0.6);
    EXPECT_EQ(at(30, 20), 0x00FFFF00u);
    EXPECT_EQ(at(30, 59), kBlue);
    picture.Free();
}

TEST_F(AnimTest, TwoAnimationsGetConsecutiveIdsAndRunIndependently)
{
    // The two rectangles do not overlap, so the pixels of one animation cannot disturb the other.
    const int first = CUIAnimList::PlayColourReveal(m_screen.get(), Rect{0, 0, 10, 10}, 1.0f, 0, kFill, nullptr);
    const int second = CUIAnimList::PlayColourReveal(m_screen.get(), Rect{70, 70, 80, 80}, 1.0f, 0, kFill, nullptr);
    EXPECT_EQ(second, first + 1);
    CUIAnimList::Stop(first);
    EXPECT_EQ(CUIAnimList::IsPlaying(first), 0);
    EXPECT_EQ(CUIAnimList::IsPlaying(second), 1);
    EXPECT_FALSE(m_screen->timers().isActive(first));
    tick(second);
    tick(second, 2.0);
    EXPECT_EQ(at(75, 75), kFill);
    tick(second);
    QCoreApplication::processEvents();
    // The single ended message comes from the second animation. Stopping the first posted nothing.
    EXPECT_EQ(m_screen->ended, 1) << "a stopped animation sends nothing";
    // Ids are never reused.
    EXPECT_EQ(CUIAnimList::PlayColourReveal(m_screen.get(), Rect{0, 0, 10, 10}, 1.0f, 0, kFill, nullptr), second + 1);
}

TEST_F(AnimTest, TheWindowsTimerDrivesTheAnimation)
{
    const int id = CUIAnimList::PlayColourReveal(m_screen.get(), kRect, 0.25f, 3, kFill, countCallback);
    // The clock is advanced before waiting so the 0.25 s animation is already past its end when
    // the real timer first fires. The loop is capped at 200 waits of 5 ms so a broken timer fails
    // the test instead of hanging it.
    testsupport::clock().advance(1.0);
    for (int i = 0; i < 200 && m_screen->ended == 0; ++i) {
        testsupport::clock().advance(1.0);
        QTest::qWait(5);
    }
    EXPECT_EQ(m_screen->ended, 1);
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(CUIAnimList::IsPlaying(id), 0);
    EXPECT_EQ(at(30, 30), kFill);
}

TEST_F(AnimTest, AnimationsGoAwayWithTheirWindow)
{
    const int id = CUIAnimList::PlayColourReveal(m_screen.get(), kRect, 1.0f, 0, kFill, countCallback);
    tick(id);
    ASSERT_EQ(CUIAnimList::Count(), 1u);
    // Destroying the window removes its animations without running their callbacks. Calling Stop
    // on the removed id afterwards has no effect.
    m_screen.reset();
    EXPECT_EQ(CUIAnimList::Count(), 0u);
    EXPECT_EQ(CUIAnimList::IsPlaying(id), 0);
    CUIAnimList::Stop(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(g_callbacks, 0);
}

TEST_F(AnimTest, NothingStartsWithoutAWindowOrWithAnOddRectangle)
{
    // Failure is reported as -1 instead of an id.
    EXPECT_EQ(CUIAnimList::PlayColourReveal(nullptr, kRect, 1.0f, 0, kFill, nullptr), -1);
    // The rejected rectangles are one of zero width, one with its corners reversed, and one whose
    // width is near the int range.
    for (const Rect r : {Rect{10, 10, 10, 20}, Rect{10, 10, 0, 0}, Rect{0, 0, 1'000'000'000, 10}})
        EXPECT_EQ(CUIAnimList::PlayColourReveal(m_screen.get(), r, 1.0f, 0, kFill, nullptr), -1);
    EXPECT_EQ(CUIAnimList::Count(), 0u);
}

TEST_F(AnimTest, FilmstripScriptsThatCannotBeUsedDoNotStart)
{
    // The first line must be exactly "PlayFilmstrip", and frames must follow it at once. An empty
    // line ends the frame list, so a script that starts with one has no frames.
    const std::pair<const char*, const char*> cases[] = {
        {"no header", "Fade/f1.bmp,0.5\n"},
        {"header in other case", "playfilmstrip\nFade/f1.bmp,0.5\n"},
        {"header and no frames", "PlayFilmstrip\n"},
        {"header and only lines without a comma", "PlayFilmstrip\nFade/f1.bmp 0.5\n}\n"},
        {"an empty line first", "PlayFilmstrip\n\nFade/f1.bmp,0.5\n"},
        {"empty file", ""},
    };
    for (const auto& [name, text] : cases) {
        const std::string path = writeText("bad.txt", text);
        EXPECT_EQ(CUIAnimList::PlayFilmstrip(m_screen.get(), kRect, path, nullptr), -1) << name;
    }
    // A missing file and an empty path are both rejected, and neither leaves an animation behind.
    EXPECT_EQ(CUIAnimList::PlayFilmstrip(m_screen.get(), kRect, m_system + "/missing.txt", nullptr), -1);
    EXPECT_EQ(CUIAnimList::PlayFilmstrip(m_screen.get(), kRect, "", nullptr), -1);
    EXPECT_EQ(CUIAnimList::Count(), 0u);
}

TEST(FilmstripScript, FramesRunToAnEmptyLineABraceOrTheEnd)
{
    // A leading byte-order mark and CRLF endings are accepted, as is text after the header word.
    // Lines without a comma are skipped, names may contain spaces, and a blank after the comma is
    // allowed. The "}" line ends the list, so x.bmp is never read.
    const auto frames = shell::parseFilmstripScript(
        "\xEF\xBB\xBFPlayFilmstrip {\r\nFilmstrip/a.bmp,0.5\r\nno comma here\r\nSlide in/b c.bmp, 1.25\r\n}\r\nx.bmp,1\r\n");
    ASSERT_TRUE(frames.has_value());
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_EQ((*frames)[0].fileName, "Filmstrip/a.bmp");
    EXPECT_FLOAT_EQ((*frames)[0].seconds, 0.5f);
    EXPECT_EQ((*frames)[1].fileName, "Slide in/b c.bmp");
    EXPECT_FLOAT_EQ((*frames)[1].seconds, 1.25f);

    // Only the field after the first comma is read, so "a,1,2" gives 1 s. An unparsable "x" gives
    // 0 s, and a last line with no newline still counts.
    const auto toEnd = shell::parseFilmstripScript("PlayFilmstrip\na,1,2\nb,x");
    ASSERT_TRUE(toEnd.has_value());
    ASSERT_EQ(toEnd->size(), 2u);
    EXPECT_FLOAT_EQ((*toEnd)[0].seconds, 1.0f);
    EXPECT_FLOAT_EQ((*toEnd)[1].seconds, 0.0f);
}
