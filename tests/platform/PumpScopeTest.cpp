/*
 * Tests PumpScope, which pumps events one step at a time under a policy. The policy decides what
 * happens to keys and pointer moves: Escape can be noted and still passed on, keys can be
 * swallowed, any input can ask for an end, or nothing is filtered. Live scopes nest and are
 * counted by depth, and a scope's filter goes away with it. Further tests check that pumping
 * inside a paint delivers nothing, that SurfaceDialog's exec returns 1 or 2, and that a dialog
 * ended under a loop ends through its close code. Another checks that a dialog opened inside a
 * loop keeps its keys from that loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <vector>

#include "platform/PumpScope.h"
#include "platform/SurfaceDialog.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSurface.h"

using namespace platform;

namespace {

// Records every key press it receives and counts window messages, so a test can tell whether a key
// was passed on or swallowed.
class KeyWindow : public SurfaceWidget {
public:
    KeyWindow() { resize(50, 50); }
    std::vector<int> keys;
    int messages = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
    void onMessage(const WindowMessage&) override { ++messages; }
};

// Posting rather than sending leaves the event queued until a pumpOnce or processEvents delivers
// it, so the scope's filter gets to act on it.
void postKey(QWidget* to, QEvent::Type type, int key)
{
    QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier));
}

// The local point is fixed at (1, 1); the test below compares the global position with the origin
// set on the scope.
void postMove(QWidget* to, QPoint global)
{
    QCoreApplication::postEvent(to, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(global), Qt::NoButton,
                                                    Qt::NoButton, Qt::NoModifier));
}

}  // namespace

TEST(PumpScope, CountsNestedLoops)
{
    EXPECT_EQ(PumpScope::depth(), 0);
    {
        PumpScope outer;
        EXPECT_EQ(PumpScope::depth(), 1);
        {
            PumpScope inner(PumpPolicy::NoteEscape);
            EXPECT_EQ(PumpScope::depth(), 2);
        }
        EXPECT_EQ(PumpScope::depth(), 1);
    }
    EXPECT_EQ(PumpScope::depth(), 0);
}

TEST(PumpScope, EscapeDuringALoopIsSeenByTheLoopAndStillReachesTheWindow)
{
    KeyWindow w;
    PumpScope scope(PumpPolicy::NoteEscape);
    postKey(&w, QEvent::KeyPress, Qt::Key_A);
    scope.pumpOnce();
    EXPECT_FALSE(scope.escapeSeen());
    postKey(&w, QEvent::KeyPress, Qt::Key_Escape);
    scope.pumpOnce();
    EXPECT_TRUE(scope.escapeSeen());
    EXPECT_EQ(w.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Escape}));
    // clearInput resets escapeSeen, so a loop can wait for a new Escape.
    scope.clearInput();
    EXPECT_FALSE(scope.escapeSeen());
}

TEST(PumpScope, SwallowedKeysNeverReachTheWindow)
{
    KeyWindow w;
    {
        PumpScope scope(PumpPolicy::SwallowKeys);
        postKey(&w, QEvent::KeyPress, Qt::Key_Left);
        scope.pumpOnce();
        EXPECT_TRUE(scope.keySeen());
        // lastKey reports the platform's virtual key code, not the Qt key.
        EXPECT_EQ(scope.lastKey(), vk::kLeft);
        EXPECT_TRUE(w.keys.empty());
    }
    // The filter goes with the scope.
    postKey(&w, QEvent::KeyPress, Qt::Key_Left);
    // Pumped with no scope alive, the key reaches the window, which shows the swallowing filter
    // was removed.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.keys.size(), 1u);
}

TEST(PumpScope, ScreenSaverShowsEndOnAnyKeyOrAMovePastTheLimit)
{
    KeyWindow w;
    {
        // With a limit of 4, the move from (100, 100) to (104, 96) is 4 along each axis, which is
        // not past the limit. The move to (100, 105) is 5 along y, so it asks for an end.
        PumpScope scope(PumpPolicy::EndOnInput, 4);
        scope.setPointerOrigin(QPoint(100, 100));
        postMove(&w, QPoint(104, 96));
        scope.pumpOnce();
        EXPECT_FALSE(scope.endRequested()) << "4 pixels is not more than the limit";
        postMove(&w, QPoint(100, 105));
        scope.pumpOnce();
        EXPECT_TRUE(scope.endRequested());
    }
    {
        PumpScope scope(PumpPolicy::EndOnInput);
        // Even the release of a modifier key ends a screen saver scope.
        postKey(&w, QEvent::KeyRelease, Qt::Key_Shift);
        scope.pumpOnce();
        EXPECT_TRUE(scope.endRequested());
    }
    {
        // A plain scope neither notes Escape nor asks for an end, so this Escape is the one key
        // the window records.
        PumpScope scope(PumpPolicy::Plain);
        postKey(&w, QEvent::KeyPress, Qt::Key_Escape);
        scope.pumpOnce();
        EXPECT_FALSE(scope.escapeSeen());
        EXPECT_FALSE(scope.endRequested());
    }
    EXPECT_EQ(w.keys, std::vector<int>{Qt::Key_Escape}) << "only the plain scope lets its key through";
}

namespace {

// A window whose paint tries to pump: nothing is delivered while the paint runs.
class PumpingPaintWindow : public SurfaceWidget {
public:
    PumpingPaintWindow() { resize(20, 20); }
    int messages = 0;
    int paints = 0;
    int deliveredInPaint = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        SurfaceWidget::paintEvent(e);
        ++paints;
        PumpScope scope;
        const int before = messages;
        // The message is posted and pumped inside the paint; deliveredInPaint counts any that
        // arrive before the paint returns.
        postMessage(this, kWmUser201AnimationEnded);
        scope.pumpOnce();
        deliveredInPaint += messages - before;
    }
    void onMessage(const WindowMessage&) override { ++messages; }
};

}  // namespace

TEST(PumpScope, NoLoopRunsInsideAPaint)
{
    PumpingPaintWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // repaint paints at once, and processEvents then delivers the messages that the paint posted.
    w.repaint();
    QCoreApplication::processEvents();
    ASSERT_GE(w.paints, 1);
    EXPECT_EQ(w.deliveredInPaint, 0);
    // Each paint posts one message, so once all are delivered the two counts match.
    EXPECT_EQ(w.messages, w.paints) << "each message arrives after its paint";
}

TEST(SurfaceDialog, ResultsAreOneAndTwo)
{
    SurfaceDialog ok;
    // A zero timer fires only after exec's own loop has started, so accept and reject come from
    // inside the dialog's loop.
    QTimer::singleShot(0, &ok, [&] { ok.accept(); });
    EXPECT_EQ(ok.exec(), 1);

    SurfaceDialog cancelled;
    QTimer::singleShot(0, &cancelled, [&] { cancelled.reject(); });
    EXPECT_EQ(cancelled.exec(), 2);
}

TEST(SurfaceDialog, AWindowCloseDuringALoopEndsItThroughItsCloseCode)
{
    SurfaceDialog dialog;
    dialog.resize(80, 60);
    bool loopReturned = false;
    bool visibleWhenLoopReturned = false;
    int steps = 0;
    QTimer::singleShot(0, &dialog, [&] {
        PumpScope scope;
        // The step bound keeps the test from hanging if closing never sets the close code.
        while (dialog.closeCode() == SurfaceDialog::kCloseNone && steps < 1000) {
            if (++steps == 3)
                QMetaObject::invokeMethod(&dialog, "close", Qt::QueuedConnection);
            scope.pumpOnce();
        }
        loopReturned = true;
        visibleWhenLoopReturned = dialog.isVisible();
    });
    EXPECT_EQ(dialog.exec(), SurfaceDialog::kResultCancel);
    EXPECT_TRUE(loopReturned);
    // The close left the dialog shown when the inner loop returned, so exec ended it afterwards
    // through the close code.
    EXPECT_TRUE(visibleWhenLoopReturned) << "the dialog ended under its loop";
    EXPECT_EQ(dialog.closeCode(), SurfaceDialog::kCloseCancelled);
    EXPECT_LT(steps, 1000);
}

TEST(SurfaceDialog, EscapeDuringALoopIsSeenByTheLoopAndCancelsThroughTheCloseCode)
{
    SurfaceDialog dialog;
    bool sawEscape = false;
    QTimer::singleShot(0, &dialog, [&] {
        PumpScope scope(PumpPolicy::NoteEscape);
        postKey(&dialog, QEvent::KeyPress, Qt::Key_Escape);
        for (int i = 0; i < 1000 && dialog.closeCode() == SurfaceDialog::kCloseNone; ++i)
            scope.pumpOnce();
        sawEscape = scope.escapeSeen();
    });
    EXPECT_EQ(dialog.exec(), SurfaceDialog::kResultCancel);
    EXPECT_TRUE(sawEscape);
}

TEST(SurfaceDialog, ALoopMayEndItsDialogNormally)
{
    SurfaceDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        PumpScope scope;
        // The code is set before pumping; exec then maps kCloseNormal to kResultOk.
        dialog.endWithCode(SurfaceDialog::kCloseNormal);
        scope.pumpOnce();
    });
    EXPECT_EQ(dialog.exec(), SurfaceDialog::kResultOk);
}

// A dialog opened from inside a loop runs its own event loop: its keys are its own, and the
// Escape that closes it is not the loop's.
TEST(PumpScope, TheKeysOfADialogOpenedInsideTheLoopAreNotTheLoops)
{
    for (PumpPolicy policy : {PumpPolicy::NoteEscape, PumpPolicy::SwallowKeys}) {
        KeyWindow w;
        PumpScope scope(policy);
        int dialogResult = -1;
        QTimer::singleShot(0, &w, [&] {
            QDialog dialog;
            QTimer::singleShot(0, &dialog, [&] { postKey(&dialog, QEvent::KeyPress, Qt::Key_Escape); });
            // Only a dialog that never saw its Escape lasts this long.
            QTimer::singleShot(60000, &dialog, [&] { dialog.done(QDialog::Accepted); });
            dialogResult = dialog.exec();
        });
        // The timer fires during this step and runs the dialog's own exec loop nested inside it,
        // before pumpOnce returns.
        scope.pumpOnce();
        EXPECT_EQ(dialogResult, QDialog::Rejected) << "the dialog took its Escape";
        EXPECT_FALSE(scope.escapeSeen());
        EXPECT_FALSE(scope.keySeen());
        // The loop's own input is seen again once the dialog has gone.
        postKey(&w, QEvent::KeyPress, Qt::Key_Escape);
        scope.pumpOnce();
        // A NoteEscape scope reports escapeSeen and a SwallowKeys scope reports keySeen, so either
        // one passes.
        EXPECT_TRUE(scope.escapeSeen() || scope.keySeen());
    }
}
