/*
 * Drives the tile game window through its public calls, key and mouse events and modal runs, and
 * checks what it decodes, draws, sounds, opens and returns. Each test opens a window over a 4:3
 * quarters picture written in SetUp, with the spread random source installed so that scrambles
 * vary. Timed behaviour, the replay's step and the hint's two seconds, is driven by advancing the
 * fake clock and calling onTimer with a timer id by hand. Pixels are read with pixel() and
 * compared with the fixture's corner colours, and the support recorders capture sounds, opened
 * help pages and message boxes. Series and screen-saver runs act inside exec() through
 * ModalDriver.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <set>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetVideo.h"
#include "shell/CUIBar.h"
#include "platform/FullScreen.h"
#include "shell/Look.h"
#include "shows/CTileGameDlg.h"
#include "PictureBombs.h"
#include "ShowsFixtures.h"
#include "TileGameDriving.h"

using platform::Point;
using platform::Rect;
using shows::TileBoard;
using shows::TileCell;
using showtests::kBottomLeft;
using showtests::kBottomRight;
using showtests::kTopLeft;
using showtests::kTopRight;

namespace {

Point centreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void processEvents()
{
    // Three rounds give events posted while earlier ones are handled, such as a repaint after a
    // resize, a chance to run before the test reads the window.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

using showtests::pressKey;

std::vector<std::string> soundNames()
{
    std::vector<std::string> names;
    // Keeps only the part after the last '/'; a path with no '/' stays whole, since npos + 1 wraps
    // to 0.
    for (const auto& [path, async] : testsupport::sounds().played)
        names.push_back(path.substr(path.find_last_of('/') + 1));
    return names;
}

class TileGameTest : public showtests::ShowsTest {
protected:
    void SetUp() override
    {
        ShowsTest::SetUp();
        showtests::installSpreadRandom();
        // The 400 x 300 picture is 4:3, which the layout numbers below rely on. item owns the
        // picture item that open() hands to the window by pointer, so it must outlive every window
        // a test opens.
        picturePath = writeQuarters("quarters.bmp", 400, 300);
        item = pictureAt(picturePath);
    }

    // A game of the variant over the quarters picture, shown at 1024 x 768.
    std::unique_ptr<CTileGameDlg> open(CTileGameDlg::Variant variant = CTileGameDlg::Variant::Main,
                                       bool endAfterSolved = false)
    {
        auto game = std::make_unique<CTileGameDlg>(nullptr, variant);
        // The item is set before SetPicture, which loads the picture for the board.
        game->SetPictureItem(item.get());
        game->SetPicture(endAfterSolved, false, nullptr);
        // A fixed 1024 x 768 size, then show() and an event round, let the layout settle before a
        // test reads the play area.
        game->resize(1024, 768);
        game->show();
        processEvents();
        return game;
    }

    // Steps the replay on the fake clock until it ends; returns the number of moves it made.
    static int replayToTheEnd(CTileGameDlg& game)
    {
        int steps = 0;
        // One replay step per round on the fake clock; only rounds in which the log shrank are
        // counted. The 100000 cap keeps a replay that never ends from hanging the test.
        while (game.replaying() && steps < 100000) {
            const size_t before = game.board().moveLog().size();
            testsupport::clock().advance(CTileGameDlg::kReplayStepSeconds);
            game.onTimer(CTileGameDlg::kReplayTimer);
            steps += game.board().moveLog().size() != before;
        }
        return steps;
    }

    // The window's pixel at the centre of a quarter of the play area.
    static uint32_t quarterPixel(const CTileGameDlg& game, bool top, bool left)
    {
        const Rect a = game.board().playArea();
        // Samples a quarter of the area in from each edge, the middle of one picture quarter when
        // the board is solved: for a 960 x 720 area the top-left sample sits 240 right of its left
        // edge and 180 below its top.
        return game.pixel(left ? a.left + a.width() / 4 : a.right - a.width() / 4,
                          top ? a.top + a.height() / 4 : a.bottom - a.height() / 4);
    }

    std::string picturePath;
    std::unique_ptr<CAssetImage> item;
};

}  // namespace

// The game decodes its picture at twice the screen: a small file that claims a huge picture
// comes out at that size or not at all, and a camera's photograph at exactly that size.
TEST_F(TileGameTest, ThePictureIsDecodedAtTwiceTheScreen)
{
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
    // Screen doubled on each side at 4 bytes a pixel: a 1920 x 1080 screen allows 3840 * 2160 * 4
    // = 33,177,600 bytes.
    const int64_t mostBytes = int64_t(2 * screen.width()) * (2 * screen.height()) * 4;
    struct Case {
        const char* name;
        std::string path;
        bool plays;
    };
    const Case cases[] = {
        {"flat PNG", testsupport::flatPngBombPath(), true},
        {"GIF claiming 16000 x 16000", testsupport::gifBombPath(), false},
        {"camera photo", testsupport::largePhotoPath(), true},
    };
    for (const Case& c : cases) {
        // The item is replaced before open() so that each case's file is the one decoded, and a
        // new probe measures only that window's decodes.
        item = pictureAt(c.path);
        testsupport::PictureMemoryProbe probe;
        auto game = open();
        EXPECT_EQ(game->hasPicture(), c.plays) << c.name;
        EXPECT_LE(probe.largestDecodeBytes(), mostBytes) << c.name;
    }
    // The photo fitted into the doubled screen with its aspect kept; item still holds the photo
    // from the loop's last case, so the window opened below decodes it again.
    const Rect fitted = FitRectKeepAspect(Rect{0, 0, 2 * screen.width(), 2 * screen.height()},
                                          testsupport::kLargePhotoWidth, testsupport::kLargePhotoHeight);
    testsupport::PictureMemoryProbe probe;
    auto game = open();
    EXPECT_EQ(probe.largestDecodeBytes(), int64_t(fitted.width()) * fitted.height() * 4)
        << "the photo at the full size the game takes";
}

TEST_F(TileGameTest, TheSolvedBoardShowsThePictureUprightBelowTheButtonRow)
{
    auto game = open();
    const Rect area = game->board().playArea();
    EXPECT_GE(area.top, CTileGameDlg::kButtonRowHeight);
    // The frame is 1024 x 720 (cut to multiples of 16); the 4:3 picture fills its height.
    EXPECT_EQ(area.height(), 720);
    EXPECT_EQ(area.width(), 960);
    // The board picture is scaled to the play area's width, not to the file's 400 pixels.
    EXPECT_EQ(game->boardPicture().width(), 960);
    EXPECT_EQ(quarterPixel(*game, true, true), kTopLeft);
    EXPECT_EQ(quarterPixel(*game, true, false), kTopRight);
    EXPECT_EQ(quarterPixel(*game, false, true), kBottomLeft);
    EXPECT_EQ(quarterPixel(*game, false, false), kBottomRight);
    EXPECT_EQ(game->windowTitle().toStdString(), "Tile Game - Quorvane");
    // The main variant has eight button bars.
    EXPECT_EQ(game->barCount(), 8);
}

TEST_F(TileGameTest, ScrambleThenUnscrambleSolvesTheBoardOneMoveEveryHalfSecond)
{
    auto game = open();
    // Scramble leaves more than 16 logged moves, one per entry, which Unscramble then replays from
    // the newest back.
    game->Scramble();
    const size_t logged = game->board().moveLog().size();
    ASSERT_GT(logged, 16u);
    ASSERT_FALSE(game->IsSolved());

    game->Unscramble();
    EXPECT_TRUE(game->replaying());
    EXPECT_FALSE(game->unaided());
    // Before half a second has passed nothing moves.
    testsupport::clock().advance(0.49);
    game->onTimer(CTileGameDlg::kReplayTimer);
    EXPECT_EQ(game->board().moveLog().size(), logged);
    // Together with the 0.49 s already passed this makes exactly half a second, so the first step
    // pops one log entry.
    testsupport::clock().advance(0.01);
    game->onTimer(CTileGameDlg::kReplayTimer);
    EXPECT_EQ(game->board().moveLog().size(), logged - 1);

    // It ends as soon as the board is whole, which may be before the log's first entry.
    EXPECT_LE(replayToTheEnd(*game), int(logged) - 1);
    EXPECT_FALSE(game->replaying());
    EXPECT_TRUE(game->IsSolved());
    // The replay empties the log as it goes, so a solved board ends with no entries.
    EXPECT_TRUE(game->board().moveLog().empty());
    EXPECT_EQ(quarterPixel(*game, true, true), kTopLeft);
    EXPECT_EQ(quarterPixel(*game, false, false), kBottomRight);
}

TEST_F(TileGameTest, AResizeBetweenScrambleAndUnscrambleStillSolves)
{
    auto game = open();
    game->Scramble();
    std::vector<TileCell> cells;
    for (const TileBoard::Tile& tile : game->board().tiles())
        cells.push_back(tile.current);
    // The tiles must keep their cells through the resize, so the log still describes the board and
    // the replay solves it at the new size.
    game->resize(700, 540);
    processEvents();
    ASSERT_EQ(game->board().playArea().height(), 496);  // 688 x 496 frame, the picture's 4:3 in it
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(game->board().tiles()[i].current, cells[i]);
    game->Unscramble();
    replayToTheEnd(*game);
    EXPECT_TRUE(game->IsSolved());
}

TEST_F(TileGameTest, ClicksDuringAReplayAreIgnored)
{
    auto game = open();
    game->Scramble();
    game->Unscramble();
    const TileCell gap = game->board().gap();
    const size_t logged = game->board().moveLog().size();
    // A tile beside the gap would move at once were it not for the replay.
    const TileCell beside{gap.row, gap.col > 0 ? gap.col - 1 : gap.col + 1};
    // OnBoardClick is the click path the board uses; during a replay it must leave both the gap
    // and the log untouched.
    game->OnBoardClick(centreOf(game->board().cellRect(beside)));
    EXPECT_EQ(game->board().gap(), gap);
    EXPECT_EQ(game->board().moveLog().size(), logged);
}

TEST_F(TileGameTest, HintShowsThePictureForTwoSecondsOnTheClockThenTheBoardAgain)
{
    auto game = open();
    game->Scramble();
    const Rect gap = game->board().cellRect(game->board().gap());
    const Point gapCentre = centreOf(gap);
    // The gap cell is filled with a flat grey, so its centre shows that grey rather than the
    // picture.
    ASSERT_EQ(game->pixel(gapCentre.x, gapCentre.y), 0x7F7F7Fu);

    // The hint paints the whole picture over the board, so the gap's centre shows the picture; the
    // unaided check at the end shows the hint does not count as aid.
    game->ShowHint();
    EXPECT_TRUE(game->hintShowing());
    EXPECT_NE(game->pixel(gapCentre.x, gapCentre.y), 0x7F7F7Fu);
    testsupport::clock().advance(1.99);
    game->onTimer(CTileGameDlg::kHintTimer);
    EXPECT_TRUE(game->hintShowing());
    testsupport::clock().advance(0.01);
    // The hint ends only once two full seconds have passed on the fake clock: at 1.99 s it is
    // still showing.
    game->onTimer(CTileGameDlg::kHintTimer);
    EXPECT_FALSE(game->hintShowing());
    EXPECT_EQ(game->pixel(gapCentre.x, gapCentre.y), 0x7F7F7Fu);
    EXPECT_TRUE(game->unaided());
}

TEST_F(TileGameTest, ClicksPlayTheirSounds)
{
    auto game = open();
    // The sound log is cleared after the scramble so that only the clicks below are recorded.
    game->MoreTiles();  // 8 a side, scrambled
    processEvents();
    testsupport::sounds().played.clear();

    // A tile in neither the gap's row nor its column: "wrongf.wav" at once.
    const TileCell gap = game->board().gap();
    // Adding 1 to both row and column, wrapped at 8, gives a cell off the gap's row and column, so
    // this click can never move a tile.
    const TileCell off{(gap.row + 1) % 8, (gap.col + 1) % 8};
    game->OnBoardClick(centreOf(game->board().cellRect(off)));
    EXPECT_EQ(soundNames(), std::vector<std::string>{"wrongf.wav"});

    // A move: "clickf.wav" once the window has painted it.
    const TileCell beside{gap.row, gap.col > 0 ? gap.col - 1 : gap.col + 1};
    game->OnBoardClick(centreOf(game->board().cellRect(beside)));
    // The event round is needed because the move's sound comes only after the window has painted
    // it.
    processEvents();
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"wrongf.wav", "clickf.wav"}));

    // The move that solves the puzzle: "03.wav".
    showtests::solveByHand(*game);
    processEvents();
    ASSERT_TRUE(game->IsSolved());
    EXPECT_EQ(soundNames().back(), "03.wav");
    EXPECT_TRUE(game->unaided());
}

TEST_F(TileGameTest, MoreAndFewerTilesStopAtSixteenAndFour)
{
    auto game = open();
    struct Step {
        void (CTileGameDlg::*action)();
        int tilesAfter;
    } const steps[] = {
        {&CTileGameDlg::FewerTiles, 4}, {&CTileGameDlg::MoreTiles, 8},  {&CTileGameDlg::MoreTiles, 16},
        {&CTileGameDlg::MoreTiles, 16}, {&CTileGameDlg::FewerTiles, 8}, {&CTileGameDlg::FewerTiles, 4},
    };
    // n holds the count before each step. Only a real change of count scrambles; at 4 and 16 the
    // call leaves the board and its log as they were.
    int n = 4;
    for (const Step& step : steps) {
        const size_t logBefore = game->board().moveLog().size();
        (game.get()->*step.action)();
        EXPECT_EQ(game->tilesPerSide(), step.tilesAfter);
        if (step.tilesAfter != n)
            EXPECT_FALSE(game->IsSolved()) << "a change of tile count scrambles";
        else
            EXPECT_EQ(game->board().moveLog().size(), logBefore) << "no change, no scramble";
        n = step.tilesAfter;
    }
    // After the last step, back at 4 a side, a tile is a quarter of the play area's width.
    EXPECT_EQ(game->board().tileWidth(), game->board().playArea().width() / 4);
}

TEST_F(TileGameTest, WhatClearsTheUnaidedFlag)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool clears;
    } const cases[] = {
        {"H shows the hint", Qt::Key_H, false},   {"Space scrambles", Qt::Key_Space, false},
        {"S solves", Qt::Key_S, true},            {"U unscrambles", Qt::Key_U, true},
        {"I adds tiles", Qt::Key_I, false},
    };
    for (const Case& c : cases) {
        auto game = open();
        game->Scramble();
        // A fresh scrambled game for each key, so one key's effect on the flag cannot carry over
        // to the next.
        pressKey(*game, c.key);
        EXPECT_EQ(game->unaided(), !c.clears) << c.name;
    }
    auto game = open();
    game->Scramble();
    // Exit solves the board, clears the flag and sets the result to 2.
    game->RunAction(CTileGameDlg::kExit);
    EXPECT_FALSE(game->unaided());
    EXPECT_EQ(game->result(), 2);
    EXPECT_TRUE(game->IsSolved());
}

TEST_F(TileGameTest, UnscrambleOnASolvedBoardDoesNothing)
{
    // The key and the button alike: nothing to unscramble, so the game stays unaided.
    for (bool key : {true, false}) {
        auto game = open();
        ASSERT_TRUE(game->IsSolved());
        if (key)
            pressKey(*game, Qt::Key_U);
        else
            game->RunAction(CTileGameDlg::kUnscramble);
        EXPECT_TRUE(game->unaided()) << (key ? "U" : "Unscramble");
        EXPECT_FALSE(game->replaying());
        EXPECT_TRUE(game->IsSolved());
    }
}

TEST_F(TileGameTest, EveryTileOnTheBoardHasItsBevelAndTheGapIsGrey)
{
    auto game = open();
    game->Scramble();
    ASSERT_FALSE(game->IsSolved());
    int checked = 0;
    for (const TileBoard::Tile& tile : game->board().tiles()) {
        const Rect r = game->board().currentRect(tile);
        const Point c = centreOf(r);
        if (!tile.visible) {
            EXPECT_EQ(game->pixel(c.x, c.y), 0x7F7F7Fu);
            // Checking the top-left corner as well shows the gap is grey to its very edge.
            EXPECT_EQ(game->pixel(r.left, r.top), 0x7F7F7Fu) << "the gap has no bevel";
            continue;
        }
        // Two light rows and columns at the top and left, two dark ones at the bottom and
        // right, and the picture from the third pixel in.
        const uint32_t inside = game->pixel(c.x, c.y);
        ASSERT_NE(inside, 0xFFFFFFu);
        ASSERT_NE(inside, 0x000000u);
        for (int k : {0, 1}) {
            EXPECT_EQ(game->pixel(r.left + k, c.y), 0xFFFFFFu) << "left edge " << k;
            EXPECT_EQ(game->pixel(c.x, r.top + k), 0xFFFFFFu) << "top edge " << k;
            EXPECT_EQ(game->pixel(r.right - 1 - k, c.y), 0x000000u) << "right edge " << k;
            EXPECT_EQ(game->pixel(c.x, r.bottom - 1 - k), 0x000000u) << "bottom edge " << k;
        }
        EXPECT_EQ(game->pixel(r.left + 2, c.y), inside);
        EXPECT_EQ(game->pixel(c.x, r.top + 2), inside);
        EXPECT_EQ(game->pixel(r.right - 3, c.y), inside);
        EXPECT_EQ(game->pixel(c.x, r.bottom - 3), inside);
        // The corners where light meets dark: the dark lines run to the very corner.
        EXPECT_EQ(game->pixel(r.right - 1, r.top), 0x000000u);
        EXPECT_EQ(game->pixel(r.left, r.bottom - 1), 0x000000u);
        ++checked;
    }
    // 4 a side gives 16 cells; with the gap left out, 15 tiles must have been checked.
    EXPECT_EQ(checked, 15);
    // Solved, the picture shows whole: no bevels.
    showtests::solveByHand(*game);
    ASSERT_TRUE(game->IsSolved());
    const Rect first = game->board().cellRect({0, 0});
    // Once solved, the right edge of cell (0,0), where a bevel would be dark, shows the picture's
    // top-left colour.
    EXPECT_EQ(game->pixel(first.right - 1, (first.top + first.bottom) / 2), kTopLeft);
}

TEST_F(TileGameTest, ScrambleDuringAReplayStopsIt)
{
    auto game = open();
    game->Scramble();
    game->Unscramble();
    // One step is taken so the replay is stopped partway, with its log half used.
    testsupport::clock().advance(CTileGameDlg::kReplayStepSeconds);
    game->onTimer(CTileGameDlg::kReplayTimer);
    ASSERT_TRUE(game->replaying());

    // The new scramble must stop the replay and start a log of its own.
    game->Scramble();
    EXPECT_FALSE(game->replaying());
    const std::vector<TileCell> log = game->board().moveLog();
    const TileCell gap = game->board().gap();
    ASSERT_FALSE(game->IsSolved());
    // The replay's timer, should it still tick, moves nothing more: the new scramble stands.
    for (int i = 0; i < 20; ++i) {
        testsupport::clock().advance(CTileGameDlg::kReplayStepSeconds);
        game->onTimer(CTileGameDlg::kReplayTimer);
    }
    EXPECT_EQ(game->board().moveLog(), log);
    EXPECT_EQ(game->board().gap(), gap);
    EXPECT_FALSE(game->IsSolved());
    // The board takes clicks again.
    const TileCell beside{gap.row, gap.col > 0 ? gap.col - 1 : gap.col + 1};
    game->OnBoardClick(centreOf(game->board().cellRect(beside)));
    EXPECT_EQ(game->board().gap(), beside);
}

TEST_F(TileGameTest, ExitAndClosingEndTheGameWithResultTwo)
{
    for (bool close : {false, true}) {
        CTileGameDlg game(nullptr, CTileGameDlg::Variant::Main);
        game.SetPictureItem(item.get());
        game.SetPicture(false, false, nullptr);
        // The single shot runs once exec()'s loop is going, so the scramble and the exit or close
        // happen inside the modal run; either way exec() returns 2 and the flag is cleared.
        QTimer::singleShot(0, &game, [&] {
            game.Scramble();
            if (close)
                game.close();
            else
                game.RunAction(CTileGameDlg::kExit);
        });
        EXPECT_EQ(game.exec(), 2) << close;
        EXPECT_FALSE(game.unaided());
    }
}

TEST_F(TileGameTest, TheButtonBarsRunTheirActions)
{
    auto game = open();
    const CUIBar* scramble = game->bar(CTileGameDlg::kScramble);
    ASSERT_NE(scramble, nullptr);
    // A press and release at the Scramble bar's centre go through the window's mouse handling to
    // the bar, which scrambles the board.
    const Point at = centreOf(scramble->bounds);
    const QPointF p(at.x, at.y);
    QMouseEvent press(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(game.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(game.get(), &release);
    EXPECT_FALSE(game->IsSolved());
    EXPECT_FALSE(game->board().moveLog().empty());

    CTileGameDlg player(nullptr, CTileGameDlg::Variant::Player);
    // The other two variants are only constructed, never shown; the screen saver is already full
    // screen and frameless, with no bars at all.
    EXPECT_EQ(player.bar(CTileGameDlg::kHelp), nullptr) << "the stand-alone player has no help button";
    CTileGameDlg saver(nullptr, CTileGameDlg::Variant::ScreenSaver);
    EXPECT_EQ(saver.barCount(), 0);
    // The screen saver's game is full screen from the start, in the window manager's state too.
    EXPECT_EQ(saver.geometry(), platform::FullScreenHost::primaryScreenRect());
    EXPECT_TRUE(saver.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(saver.windowState() & Qt::WindowFullScreen);
}

TEST_F(TileGameTest, TheButtonRowFitsTheWindowWidth)
{
    struct Case {
        const char* name;
        CTileGameDlg::Variant variant;
        int width;
    } const cases[] = {
        {"800 wide", CTileGameDlg::Variant::Main, 800},
        {"1024 wide", CTileGameDlg::Variant::Main, 1024},
        {"1600 wide", CTileGameDlg::Variant::Main, 1600},
        {"the player's row at 800", CTileGameDlg::Variant::Player, 800},
        {"narrower than the window may be", CTileGameDlg::Variant::Main, 500},
    };
    for (const Case& c : cases) {
        auto game = open(c.variant);
        // At 500 the window keeps a width of at least 800, which the check below allows for by
        // taking the smaller of the two.
        game->resize(c.width, 600);
        processEvents();
        const int width = game->width();
        EXPECT_GE(width, std::min(c.width, 800)) << c.name;
        int previousRight = 0;
        int rowLeft = width;
        for (int action = 0; action < game->barCount(); ++action) {
            const CUIBar* bar = game->bar(action);
            // Actions with no bar in a variant are skipped.
            if (!bar)
                continue;
            // Whole, in order, apart, inside the button row.
            EXPECT_GE(bar->bounds.left, previousRight + 1) << c.name << " bar " << action;
            EXPECT_LE(bar->bounds.right, width - CTileGameDlg::kButtonRowMargin) << c.name << " bar " << action;
            EXPECT_GE(bar->bounds.top, 0) << c.name;
            EXPECT_LE(bar->bounds.bottom, CTileGameDlg::kButtonRowHeight) << c.name;
            // Drawn: its middle is not the row's panel.
            const Point middle = centreOf(bar->bounds);
            EXPECT_NE(game->pixel(middle.x, middle.y), look::kPanel) << c.name << " bar " << action;
            rowLeft = std::min(rowLeft, bar->bounds.left);
            previousRight = bar->bounds.right;
        }
        // The row stands in the middle of the window.
        EXPECT_NEAR(rowLeft + previousRight, width, 2 * 8) << c.name;
    }

    // At 800 pixels wide, Help is there to click.
    auto game = open();
    game->resize(800, 600);
    processEvents();
    const CUIBar* help = game->bar(CTileGameDlg::kHelp);
    ASSERT_NE(help, nullptr);
    const Point at = centreOf(help->bounds);
    ASSERT_LT(at.x, 800);
    const QPointF p(at.x, at.y);
    QMouseEvent press(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(game.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(game.get(), &release);
    // The help click is checked through the shell recorder: exactly one path opened, one that
    // contains "/Help/".
    ASSERT_EQ(testsupport::shell().opened.size(), 1u);
    EXPECT_NE(testsupport::shell().opened[0].find("/Help/"), std::string::npos);
}

TEST_F(TileGameTest, WithoutAPictureTheCollectionsPictureNearestToGreyIsPlayed)
{
    // Two collection pictures, one grey and one red, with their average colours set to match so
    // the choice rests on those values.
    const std::string grey = writeSolid("grey.bmp", 64, 48, 0x7A7A7A);
    const std::string red = writeSolid("red.bmp", 64, 48, 0xFF0000);
    auto near = pictureAt(grey, 1);
    near->averageColour = 0x7A7A7A;
    auto far = pictureAt(red, 2);
    far->averageColour = 0xFF0000;
    g_mainDB->Add(std::move(near));
    g_mainDB->Add(std::move(far));

    CTileGameDlg game(nullptr, CTileGameDlg::Variant::Main);
    // With no picture item, SetPicture takes the collection picture whose average colour is
    // nearest grey, the grey one here.
    game.SetPicture(false, false, nullptr);
    game.resize(800, 600);
    ASSERT_TRUE(game.hasPicture());
    EXPECT_EQ(game.boardPicture().pixel(10, 10), 0x7A7A7Au);

    // An empty collection: the window opens without a picture.
    g_mainDB->Clear();
    CTileGameDlg empty(nullptr, CTileGameDlg::Variant::Main);
    empty.SetPicture(false, false, nullptr);
    EXPECT_FALSE(empty.hasPicture());
}

// The stand-alone player: one game per picture; all solved by hand gives the congratulation.
TEST_F(TileGameTest, TheSeriesCongratulatesOnlyAPlayerWhoSolvedEveryGameUnaided)
{
    CAssetBucketDB show;
    show.Add(pictureAt(picturePath, 1), -1, nullptr);
    // The video sits between the two pictures, so a series that skips non-pictures plays exactly
    // two games.
    show.Add(std::make_unique<CAssetVideo>(), -1, nullptr);  // not a picture: skipped
    show.Add(pictureAt(writeQuarters("second.bmp", 200, 200), 2), -1, nullptr);

    struct Case {
        const char* name;
        std::vector<Qt::Key> firstGame, secondGame;  // keys before the game is solved by hand
        bool useSolve;
        int result;
        std::vector<std::string> messages;
    } const cases[] = {
        {"both unaided, the last at 16 a side", {Qt::Key_Space}, {Qt::Key_I, Qt::Key_I}, false, 1,
         {"Congratulations!  You have solved the hardest Level!"}},
        {"both unaided at 4 and 8", {Qt::Key_Space}, {Qt::Key_I}, false, 1, {"Congratulations!  You have solved it!"}},
        {"Solve in the second game", {Qt::Key_Space}, {Qt::Key_Space}, true, 1, {}},
        {"Escape ends the series", {Qt::Key_Escape}, {}, false, 2, {}},
    };
    for (const Case& c : cases) {
        testsupport::messageBoxes().texts.clear();
        // Counts the games started, so the first game gets firstGame's keys and every later game
        // gets secondGame's.
        int game = 0;
        showtests::ModalDriver driver(showtests::eachTileGame([&](CTileGameDlg& dlg) {
            const auto& keys = game++ == 0 ? c.firstGame : c.secondGame;
            for (Qt::Key key : keys)
                pressKey(dlg, key);
            if (c.useSolve && game == 2) {
                // Solve finishes the second game, but as aid, so the series still returns 1 with
                // no congratulation.
                dlg.RunAction(CTileGameDlg::kSolve);
                return;
            }
            showtests::solveByHand(dlg);
        }));
        EXPECT_EQ(runTileGameSeries(show), c.result) << c.name;
        // Escape in the first game ends the series with 2 and shows no message.
        EXPECT_EQ(testsupport::messageBoxes().texts, c.messages) << c.name;
    }
}

TEST_F(TileGameTest, TheScreenSaverPlaysEveryPictureOfItsListThenEnds)
{
    CAssetBucketDB show;
    show.Add(pictureAt(picturePath, 1), -1, nullptr);
    show.Add(pictureAt(writeSolid("green.bmp", 160, 120, 0x30B050), 2), -1, nullptr);

    for (bool interrupt : {false, true}) {
        CTileGameDlg game(nullptr, CTileGameDlg::Variant::ScreenSaver);
        // Given a list, the screen saver loads each picture only when it plays it, so no picture
        // is there before exec().
        game.SetPicture(false, true, &show);
        EXPECT_FALSE(game.hasPicture()) << "a list loads its pictures as it plays them";
        // The pictures replayed, told by their top-left pixel.
        std::set<uint32_t> replayed;
        showtests::ModalDriver driver([&](QWidget*) {
            // On each driver tick the clock moves one replay step; while a replay runs, the board
            // picture's pixel at (5,5) records which picture is playing.
            if (game.replaying()) {
                replayed.insert(game.boardPicture().pixel(5, 5));
                if (interrupt)
                    pressKey(game, Qt::Key_A);
            }
            testsupport::clock().advance(CTileGameDlg::kReplayStepSeconds);
        });
        const int result = game.exec();
        if (interrupt) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(replayed, std::set<uint32_t>{kTopLeft}) << "a key during the first replay ends the list";
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(replayed, (std::set<uint32_t>{kTopLeft, 0x30B050}));
            EXPECT_TRUE(game.IsSolved());
            EXPECT_EQ(game.boardPicture().pixel(5, 5), 0x30B050u) << "the last picture played is the list's last";
        }
        // No sound is recorded in either run.
        EXPECT_TRUE(testsupport::sounds().played.empty()) << "the screen saver plays no sounds";
    }
}
