// The USE screen's input manager without a window: a recording screen, a work area of its own
// and the input record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Fakes.h"
#include "UseFixtures.h"
#include "platform/VirtualKeys.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CUIBar.h"
#include "shows/CSShowMgr.h"

namespace {

namespace vk = platform::vk;

// Records the actions it is asked for; its bars are plain, windowless bars.
class RecordingScreen final : public CSShowMgr::Screen {
public:
    // Creates the given number of default bars, so a screen can be made too small for a bar index.
    explicit RecordingScreen(int bars)
    {
        for (int i = 0; i < bars; ++i)
            m_bars.push_back(std::make_unique<CUIBar>());
    }
    void DoAction(int bar) override { actions.push_back(bar); }
    int BarCount() const override { return int(m_bars.size()); }
    // An index at or past the bar count yields nullptr, which the digit test relies on with a
    // five-bar screen.
    CUIBar* Bar(int index) override { return index < BarCount() ? m_bars[size_t(index)].get() : nullptr; }

    // The bar index of every action asked for, in order.
    std::vector<int> actions;

private:
    std::vector<std::unique_ptr<CUIBar>> m_bars;
};

class SShowMgrTest : public usetests::UseTest {
protected:
    void SetUp() override
    {
        UseTest::SetUp();
        // The manager keeps pointers to the record, the screen and the work area, which are
        // declared before it and so outlive it.
        manager.SetInputRecord(&record);
        manager.SetScreen(&screen);
        manager.SetWorkArea(&workArea);
        // Four items dated 1000 to 1003, with the insertion cursor on the second.
        for (int i = 0; i < 4; ++i)
            workArea.Add(*g_mainDB->GetAt(addItem("Alps", 1000 + i)));
        workArea.insertionCursor = 1;
    }

    void tap(int key)
    {
        // A press followed by a release; actions start only on the release.
        manager.OnKeyDown(key);
        manager.OnKeyUp(key);
    }

    int64_t dateAt(int position) const { return workArea.GetAt(position)->date; }

    CSShowMgr::InputRecord record;
    // 61 bars cover every bar index from 0 to 60.
    RecordingScreen screen{61};
    CBucketDisplay workArea;
    CSShowMgr manager;
};

TEST_F(SShowMgrTest, KeysRunTheirActions)
{
    struct Case {
        int key;
        int action;  // -1: none
    };
    // Each key's action is a bar index; 5, X, Enter, Escape, a numpad key and a function key start
    // no action.
    const Case cases[] = {
        {vk::kSpace, 37}, {vk::kBack, 42}, {'C', 15}, {'S', 56}, {'H', 51}, {'P', 43}, {'M', 34}, {'T', 58},
        {'G', 21},        {'1', 0},        {'2', 1},  {'3', 2},  {'4', 13}, {'5', -1}, {'X', -1}, {vk::kReturn, -1},
        {vk::kEscape, -1}, {vk::kNumpad0 + 1, -1}, {vk::kF1 + 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        screen.actions.clear();
        manager.OnKeyDown(c.key);
        EXPECT_TRUE(screen.actions.empty()) << "nothing on the press";
        manager.OnKeyUp(c.key);
        if (c.action < 0)
            EXPECT_TRUE(screen.actions.empty());
        else
            EXPECT_EQ(screen.actions, std::vector<int>{c.action});
        // ProcessInput after the release must not run the key's action a second time.
        manager.ProcessInput();
        EXPECT_EQ(screen.actions.size(), c.action < 0 ? 0u : 1u) << "a handled key is not handled again";
    }
}

TEST_F(SShowMgrTest, TheRecordKeepsWhatWasReleased)
{
    // '7' has no action: the record keeps the digit as 6 and the key itself as the last key.
    tap('7');
    EXPECT_EQ(record.digitKey, 6);
    EXPECT_EQ(record.lastKey, '7') << "an unhandled key stays";
    manager.OnKeyDown(vk::kReturn);
    EXPECT_EQ(record.enterReleased, 0);
    manager.OnKeyUp(vk::kReturn);
    EXPECT_EQ(record.enterReleased, 1);
    // An Escape release counts even though no press came before it.
    manager.OnKeyUp(vk::kEscape);
    EXPECT_EQ(record.escapeReleased, 1);

    manager.OnLButtonDown(CSShowMgr::kLeftButton, {5, 6});
    EXPECT_EQ(record.leftDown, 1);
    EXPECT_EQ(record.leftReleased, 0);
    EXPECT_EQ(record.pressPoint, (platform::Point{5, 6}));
    // A move reports its held buttons, so the middle button is marked down from the move's flags.
    manager.OnMouseMove(CSShowMgr::kLeftButton | CSShowMgr::kMiddleButton, {7, 8});
    EXPECT_EQ(record.middleDown, 1);
    EXPECT_EQ(record.currentPoint, (platform::Point{7, 8}));
    manager.OnLButtonUp({9, 10});
    EXPECT_EQ(record.leftDown, 0);
    EXPECT_EQ(record.leftReleased, 1);
    EXPECT_EQ(record.releasePoint, (platform::Point{9, 10}));
    manager.OnMouseMove(CSShowMgr::kRightButton, {1, 1});
    // The right button is marked released after a move that held it.
    manager.OnRButtonUp({2, 2});
    EXPECT_EQ(record.rightDown, 0);
    EXPECT_EQ(record.rightReleased, 1);
    EXPECT_TRUE(screen.actions.empty()) << "the mouse, Enter and Escape start nothing";
}

TEST_F(SShowMgrTest, ArrowsMoveTheItemOrTheCursorOnRelease)
{
    // The manager counts its moves in the global help system; the pointer is cleared at the end so
    // no later test sees this local object.
    CHelpSystem help;
    g_helpSystem = &help;
    const int64_t second = dateAt(1);

    manager.OnKeyDown(vk::kDown);
    // A second press without a release stands for key repeat; nothing moves until the release.
    manager.OnKeyDown(vk::kDown);  // held: the key repeats
    EXPECT_EQ(record.downHeld, 1);
    EXPECT_EQ(dateAt(1), second) << "nothing moves while Down is held";
    manager.OnKeyUp(vk::kDown);
    // Down moves the item at the cursor from position 1 to position 2.
    EXPECT_EQ(dateAt(2), second) << "released: the item at the cursor moves right";
    EXPECT_EQ(workArea.insertionCursor, 2) << "and the cursor goes with it";
    EXPECT_EQ(help.actionCounts[CHelpSystem::kSShowMoveRight], 1);

    // Up moves the same item back to position 1, with the cursor.
    tap(vk::kUp);
    EXPECT_EQ(dateAt(1), second);
    EXPECT_EQ(workArea.insertionCursor, 1);
    EXPECT_EQ(help.actionCounts[CHelpSystem::kSShowMoveLeft], 1);

    // Left and Right only move the cursor, Left to the next position; both are clamped.
    struct Case {
        int key;
        int from, to;
    };
    // Left raises the cursor by one up to the last position, 3 with four items; Right lowers it by
    // one down to 0.
    const Case cases[] = {{vk::kLeft, 1, 2}, {vk::kLeft, 3, 3}, {vk::kRight, 2, 1}, {vk::kRight, 0, 0}};
    for (const Case& c : cases) {
        workArea.insertionCursor = c.from;
        tap(c.key);
        EXPECT_EQ(workArea.insertionCursor, c.to) << c.key << " from " << c.from;
    }
    EXPECT_EQ(dateAt(1), second) << "the cursor keys move no item";
    EXPECT_TRUE(testsupport::sounds().played.empty()) << "the arrow keys move without sound";
    g_helpSystem = nullptr;
}

TEST_F(SShowMgrTest, ADigitSwitchesItsBarBeforeItsAction)
{
    // Keys 1 to 4 switch bars 0, 1, 2 and 13.
    for (const auto& [key, bar] : {std::pair{'1', 0}, std::pair{'2', 1}, std::pair{'3', 2}, std::pair{'4', 13}}) {
        screen.Bar(bar)->toggleState = true;
        tap(key);
        EXPECT_FALSE(screen.Bar(bar)->toggleState) << "switched off";
        tap(key);
        EXPECT_TRUE(screen.Bar(bar)->toggleState) << "and on again";
    }
    // Each of the two taps per digit runs its bar's action once.
    EXPECT_EQ(screen.actions, (std::vector<int>{0, 0, 1, 1, 2, 2, 13, 13}));

    // A screen without that bar neither switches nor runs it.
    RecordingScreen small(5);
    manager.SetScreen(&small);
    tap('4');
    EXPECT_TRUE(small.actions.empty());
}

TEST_F(SShowMgrTest, NothingHappensWithoutARecordAScreenOrAWorkArea)
{
    // A manager with no record, screen or work area must take keys, clicks and processing without
    // effect or crash.
    CSShowMgr bare;
    bare.OnKeyUp('C');
    bare.OnLButtonDown(CSShowMgr::kLeftButton, {1, 1});
    bare.ProcessInput();

    manager.SetScreen(nullptr);
    manager.SetWorkArea(nullptr);
    tap('C');
    tap(vk::kDown);
    // The key is still consumed, so the record's last key is reset to -1 even though nothing ran.
    EXPECT_EQ(record.lastKey, -1) << "handled, with nothing to run it on";
    EXPECT_TRUE(screen.actions.empty());
}

}  // namespace
