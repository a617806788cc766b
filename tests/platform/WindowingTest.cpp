/*
 * Tests the Qt-based layer for window drawing, posted messages, timers, the cursor and full
 * screen. Most tests build a RecordingWindow, a SurfaceWidget that records every timer tick and
 * message it receives. They then run the event loop with QTest::qWait or processEvents and check
 * what arrived. Pixel tests write blocks with blitDib and read them back through pixel,
 * surfacePixel or grabDib. Full-screen tests enter and leave a FullScreenHost, on a plain window
 * and on a dialog before and during its modal run, and check that flags, geometry and window
 * states come back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <vector>

#include "platform/Cursor.h"
#include "platform/FullScreen.h"
#include "platform/SurfaceDialog.h"
#include "platform/Timers.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSurface.h"
#include "TestEnv.h"

using namespace platform;

namespace {

// Colours as 0x00RRGGBB with the top byte zero, the form the tests expect pixel reads to return.
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kMagenta = 0x00FF00FF;

class RecordingWindow : public SurfaceWidget {
public:
    // At 40 x 30, the clipping test's 8 x 8 blocks hang over the window's edges.
    RecordingWindow() { resize(40, 30); }
    void onTimer(int id) override { ticks.push_back(id); }
    // Stores copies of the id and both parameters so the tests can check them after delivery.
    void onMessage(const WindowMessage& m) override { messages.push_back({m.message(), m.wParam(), m.lParam()}); }

    struct Message {
        int message;
        intptr_t w, l;
    };
    std::vector<int> ticks;
    std::vector<Message> messages;
};

// Runs the event loop until the condition holds, or gives up after a minute (a loaded machine
// may be slow to deliver; a condition that holds ends the wait at once).
template <typename Condition>
bool waitFor(Condition condition)
{
    // Checks the condition once more after the loop: true if it held at the end, false on a
    // timeout.
    QElapsedTimer t;
    t.start();
    // Each qWait(5) runs the event loop for 5 ms, so timers and posted events are delivered
    // between checks.
    while (!condition() && t.elapsed() < 60000)
        QTest::qWait(5);
    return condition();
}

}  // namespace

TEST(WindowSurface, DibBlocksShowTheirLastRowAtTheTop)
{
    RecordingWindow w;
    // Row-major: elements 0 and 1 are row 0, elements 2 and 3 are row 1.
    const uint32_t block[] = {kRed, kRed, kBlue, kBlue};  // row 0 red, row 1 blue, 2 x 2
    // BottomUp draws the last row at the top: placed at y 5, row 1 (blue) lands at y 5 and row 0
    // (red) at y 6.
    w.blitDib(5, 5, block, 2, 2, RowOrder::BottomUp);
    EXPECT_EQ(testsupport::surfacePixel(w, 5, 5), kBlue);
    EXPECT_EQ(testsupport::surfacePixel(w, 6, 6), kRed);

    // TopDown keeps the source order, so row 0 (red) lands at y 5.
    w.blitDib(10, 5, block, 2, 2, RowOrder::TopDown);
    EXPECT_EQ(testsupport::surfacePixel(w, 10, 5), kRed);
    EXPECT_EQ(testsupport::surfacePixel(w, 11, 6), kBlue);
}

TEST(WindowSurface, KeyColourLeavesTheWindowAsItWas)
{
    RecordingWindow w;
    w.surface().fill(QColor(0, 255, 0));
    // The fourth byte never takes part in the comparison.
    const uint32_t block[] = {kMagenta, 0xFF000000u | kMagenta, kRed, kMagenta};
    // The last argument is a key colour, and source pixels matching it are skipped, leaving the
    // green fill. Drawn bottom-up, row 1 {red, magenta} lands at y 0 and row 0 {magenta, magenta}
    // at y 1. Only (0,0) turns red.
    w.blitDib(0, 0, block, 2, 2, RowOrder::BottomUp, kMagenta);
    EXPECT_EQ(w.pixel(0, 1), kGreen);
    EXPECT_EQ(w.pixel(1, 1), kGreen);
    EXPECT_EQ(w.pixel(0, 0), kRed);
    EXPECT_EQ(w.pixel(1, 0), kGreen);
}

TEST(WindowSurface, BlitsAreClippedAndGrabsReadBack)
{
    RecordingWindow w;
    std::vector<uint32_t> block(8 * 8, kRed);
    block[3] = kBlue;  // row 0, column 3: shown at the block's bottom
    w.blitDib(-3, 26, block.data(), 8, 8, RowOrder::BottomUp);
    // At (36,-4), block column 3 lands on x 39, the last column. Bottom-up, row 0 lands at y -4 +
    // 7 = 3 (blue) and row 1 at y 2 (red).
    w.blitDib(36, -4, block.data(), 8, 8, RowOrder::BottomUp);
    EXPECT_EQ(w.pixel(0, 26), kRed);
    EXPECT_EQ(w.pixel(39, 3), kBlue);  // column 3 of the block, its bottom row at y 3
    EXPECT_EQ(w.pixel(39, 2), kRed);

    // A grab puts the window's rows back into the same bottom-up order.
    w.surface().fill(0);
    const uint32_t pattern[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    w.blitDib(4, 4, pattern, 3, 2, RowOrder::BottomUp);
    // Prefilled with 0xDEAD so that a grab which writes nothing would show.
    std::vector<uint32_t> grabbed(6, 0xDEAD);
    w.grabDib(QRect(4, 4, 3, 2), grabbed.data());
    EXPECT_EQ(grabbed, std::vector<uint32_t>(std::begin(pattern), std::end(pattern)));
    // The rectangle starts at the bottom-right pixel, so its second pixel lies past the right
    // edge.
    w.grabDib(QRect(39, 29, 2, 1), grabbed.data());
    EXPECT_EQ(grabbed[1], 0u);  // outside the surface reads 0
}

TEST(WindowMessages, PostedMessagesArriveLaterWithTheirParameters)
{
    RecordingWindow w;
    // Nothing arrives until the event loop runs, as the empty check before processEvents shows.
    postMessage(&w, kWmUser201AnimationEnded, 7, -3);
    // A message posted with no window reaches no one: only one message is counted below.
    postMessage(nullptr, kWmUser201AnimationEnded);
    EXPECT_TRUE(w.messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].message, 0x400 + 201);
    EXPECT_EQ(w.messages[0].w, 7);
    EXPECT_EQ(w.messages[0].l, -3);
}

TEST(WindowTimers, ShortPeriodsAreRaisedToTenMilliseconds)
{
    // Pairs of asked and effective periods: everything up to 10 ms, including zero and negative
    // values, becomes 10, and longer periods stay as asked.
    const std::pair<int, int> cases[] = {{-5, 10}, {0, 10}, {1, 10}, {9, 10}, {10, 10}, {11, 11}, {60000, 60000}};
    for (const auto& [asked, got] : cases)
        EXPECT_EQ(WindowTimers::effectivePeriod(asked), got) << asked;
    RecordingWindow w;
    w.timers().set(3, 1);
    // The period reported is the raised one, not the 1 ms asked.
    EXPECT_EQ(w.timers().period(3), 10);
}

TEST(WindowTimers, TicksGoToTheWindowOrTheirProcedure)
{
    RecordingWindow w;
    int procTicks = 0;
    w.timers().set(2, 1);
    // A timer with a procedure ticks only into it. So the window's ticks, checked below, hold only
    // id 2.
    w.timers().set(1000, 1, [&](int id) {
        EXPECT_EQ(id, 1000);
        ++procTicks;
    });
    ASSERT_TRUE(waitFor([&] { return w.ticks.size() >= 2 && procTicks >= 2; }));
    for (int id : w.ticks)
        EXPECT_EQ(id, 2);

    // kill reports whether the timer was active: true the first time, false once it is gone.
    EXPECT_TRUE(w.timers().kill(2));
    EXPECT_FALSE(w.timers().kill(2));
    EXPECT_FALSE(w.timers().isActive(2));
    const size_t before = w.ticks.size();
    // 40 ms is four 10 ms periods, long enough for a live timer to tick again.
    QTest::qWait(40);
    EXPECT_EQ(w.ticks.size(), before);
}

TEST(WindowTimers, SettingAnIdAgainRestartsItAndATickMayKillItself)
{
    RecordingWindow w;
    int first = 0;
    int second = 0;
    w.timers().set(9, 1, [&](int) { ++first; });
    // Setting id 9 again replaces the first procedure before it ever fires. The new one kills its
    // own timer in its first tick, so it runs exactly once.
    w.timers().set(9, 1, [&](int) {
        ++second;
        w.timers().kill(9);
    });
    QTest::qWait(60);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(w.timers().isActive(9));
}

TEST(WindowTimers, TimersDieWithTheirWindow)
{
    int ticks = 0;
    {
        RecordingWindow w;
        w.timers().set(1, 1, [&](int) { ++ticks; });
    }
    // The window and its timer are gone by now, so the procedure must never run.
    QTest::qWait(30);
    EXPECT_EQ(ticks, 0);
}

TEST(Cursor, BlankWhileTheCounterIsBelowZero)
{
    // Each showCursor call returns the new counter: false lowers it and true raises it. The blank
    // override cursor stays only while the counter is below zero, so at 0 and 1 there is none.
    EXPECT_EQ(cursorCounter(), 0);
    EXPECT_EQ(showCursor(false), -1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_EQ(showCursor(false), -2);
    EXPECT_EQ(showCursor(true), -1);
    EXPECT_TRUE(cursorHidden());
    EXPECT_EQ(showCursor(true), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(showCursor(true), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Brings the counter back to 0, the value the test began with.
    EXPECT_EQ(showCursor(false), 0);
    EXPECT_FALSE(cursorHidden());
}

TEST(Cursor, TheWaitCursorLastsWhileItLives)
{
    QWidget window;
    {
        // The wait cursor is set on the window itself, not as an application override, and the
        // arrow comes back once it is destroyed.
        const WaitCursor wait(&window);
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    const WaitCursor none(nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no window: nothing changes";
}

TEST(FullScreen, CoversThePrimaryScreenWithoutAFrameAndGoesBack)
{
    SurfaceWidget w;
    w.setGeometry(30, 40, 200, 100);
    w.show();
    // Kept so the test can check that leave restores the exact original flags.
    const Qt::WindowFlags flags = w.windowFlags();

    FullScreenHost host;
    host.enter(w);
    EXPECT_TRUE(host.active());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.geometry(), FullScreenHost::primaryScreenRect());
    EXPECT_EQ(w.surface().size(), FullScreenHost::primaryScreenRect().size());
    // The window manager is asked for its full-screen state too, so no panel stays above.
    ASSERT_NE(w.windowHandle(), nullptr);
    EXPECT_TRUE(w.windowHandle()->windowStates() & Qt::WindowFullScreen);
    // A window resized while full screen (as a player's does when its pointer hides) forgets
    // the state itself; its window does not, and leaving gives it back all the same.
    w.setGeometry(FullScreenHost::primaryScreenRect().adjusted(0, 0, 0, -1));
    // Back to full size after a height one row short. Leaving below must still restore 200 x 100
    // and clear the full-screen state.
    w.setGeometry(FullScreenHost::primaryScreenRect());

    host.leave(w);
    EXPECT_FALSE(host.active());
    EXPECT_EQ(w.windowFlags(), flags);
    EXPECT_EQ(w.geometry().size(), QSize(200, 100));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.windowHandle()->windowStates() & Qt::WindowFullScreen);
}

TEST(FullScreen, ADialogGoingFullScreenBeforeOrDuringItsRunStaysModalAndRunning)
{
    const QRect screen = FullScreenHost::primaryScreenRect();

    // Before its run: still hidden, and the run shows it modal over the screen.
    SurfaceDialog before;
    before.setGeometry(30, 40, 200, 100);
    FullScreenHost beforeHost;
    // Entering before exec leaves the dialog hidden, and exec then shows it already full screen.
    beforeHost.enter(before);
    EXPECT_FALSE(before.isVisible());
    bool seenModal = false;
    // A zero-delay single shot runs inside exec's event loop, so it sees the running modal dialog
    // and ends the run with kResultOk.
    QTimer::singleShot(0, &before, [&] {
        seenModal = QApplication::activeModalWidget() == &before;
        EXPECT_TRUE(before.isVisible());
        EXPECT_EQ(before.geometry(), screen);
        EXPECT_TRUE(before.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(before.windowHandle()->windowStates() & Qt::WindowFullScreen) << "shown in the full-screen state";
        before.done(SurfaceDialog::kResultOk);
    });
    EXPECT_EQ(before.exec(), SurfaceDialog::kResultOk);
    EXPECT_TRUE(seenModal) << "the full-screen dialog is the modal window";

    // During its run, in and out again: the run goes on, modal, to the result it is given.
    SurfaceDialog during;
    during.setGeometry(30, 40, 200, 100);
    const Qt::WindowFlags flags = during.windowFlags();
    FullScreenHost duringHost;
    std::vector<QRect> places;
    int modalSteps = 0;
    // Enters full screen inside the run. After 20 ms it checks that the dialog is still the
    // visible modal widget and leaves full screen. After 20 ms more it checks again and ends the
    // run with 7. Each check adds 1 to modalSteps.
    QTimer::singleShot(0, &during, [&] {
        duringHost.enter(during);
        places.push_back(during.geometry());
        QTimer::singleShot(20, &during, [&] {
            modalSteps += QApplication::activeModalWidget() == &during && during.isVisible();
            duringHost.leave(during);
            places.push_back(during.geometry());
            QTimer::singleShot(20, &during, [&] {
                modalSteps += QApplication::activeModalWidget() == &during && during.isVisible();
                during.done(7);
            });
        });
    });
    EXPECT_EQ(during.exec(), 7) << "changing the frame never ends the run";
    EXPECT_EQ(modalSteps, 2);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], screen);
    // Leaving restores the geometry set before the run.
    EXPECT_EQ(places[1], QRect(30, 40, 200, 100));
    EXPECT_EQ(during.windowFlags(), flags);
    EXPECT_FALSE(during.windowState() & Qt::WindowFullScreen);
}
