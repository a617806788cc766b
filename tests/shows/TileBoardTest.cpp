/*
 * Tests the sliding-tile board by itself, with no window. They check how the tile size follows
 * from the play area and the tile count, and which clicks slide tiles toward the gap. They check
 * that a logged scramble is undone by clicking the logged cells in reverse, even after the play
 * area changes size, and that a board too small for its tiles refuses moves and scrambles. Each
 * test builds a fresh board with boardOver and reads it back through tiles(), gap(), moveLog(),
 * cellRect() and currentRect().
 */
#include <gtest/gtest.h>

#include <vector>

#include "ShowsFixtures.h"
#include "shows/TileBoard.h"

using platform::Point;
using platform::Rect;
using shows::TileBoard;
using shows::TileCell;

namespace {

// Integer centre of a rectangle, found by halving the sums of its opposite edges: cell (0,0) of a
// 160 x 120 board whose area starts at y 40 gives (80, 100).
Point centreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The tile whose home is the cell.
const TileBoard::Tile& homeTile(const TileBoard& board, TileCell home)
{
    // The lookup takes the tiles as stored row by row in home-cell order, so home (3,2) on a
    // 4-a-side board is tiles()[3*4+2] = tiles()[14].
    return board.tiles()[size_t(home.row * board.tilesPerSide() + home.col)];
}

// The play area is set before the tile count, the order every test here uses; with no count given
// the board is 4 a side.
TileBoard boardOver(const Rect& area, int n = 4)
{
    TileBoard board;
    board.setPlayArea(area);
    board.setTilesPerSide(n);
    return board;
}

// Undoes every logged move by clicking the logged cells' centres, last first.
void undoByClicks(TileBoard& board)
{
    // The log is copied because each undoing click may change moveLog() while it is being walked.
    // Each entry is the cell the gap was in before that move, so clicking it slides the tiles
    // back, and ASSERT stops at the first click that moves nothing.
    const std::vector<TileCell> log = board.moveLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        ASSERT_TRUE(board.MoveAt(centreOf(board.cellRect(*it))));
}

}  // namespace

// Tile size is the play area divided by the count per side: 640 x 480 over 4 gives 160 x 120, and
// over 16 gives 40 x 30. A fresh board counts as solved, with the gap at the bottom-right cell and
// that cell's tile invisible.
TEST(TileBoard, TileSizesFollowThePlayAreaAndTheTileCount)
{
    struct Case {
        const char* name;
        int n;
        int tileWidth, tileHeight;
    } const cases[] = {{"4 a side", 4, 160, 120}, {"8 a side", 8, 80, 60}, {"16 a side", 16, 40, 30}};
    for (const Case& c : cases) {
        const TileBoard board = boardOver({0, 40, 640, 520}, c.n);
        EXPECT_EQ(board.tileWidth(), c.tileWidth) << c.name;
        EXPECT_EQ(board.tileHeight(), c.tileHeight) << c.name;
        EXPECT_EQ(board.gap(), (TileCell{c.n - 1, c.n - 1})) << c.name;
        EXPECT_TRUE(board.IsSolved()) << c.name;
        EXPECT_FALSE(board.tiles().back().visible) << c.name;
    }
}

TEST(TileBoard, ClicksSlideTheTilesBetweenThePointAndTheGap)
{
    // 640 x 480 at (0, 40): tiles of 160 x 120, the gap in row 3 (y 400-520), column 3 (x 480-640).
    struct Case {
        const char* name;
        Point click;
        bool moves;
        TileCell gapAfter;
        std::vector<TileCell> movedHomes;  // tiles that left their home cell
    } const cases[] = {
        {"a tile in neither the gap's row nor its column", {100, 100}, false, {3, 3}, {}},
        {"the gap itself", {560, 460}, false, {3, 3}, {}},
        {"the tile left of the gap", {400, 460}, true, {3, 2}, {{3, 2}}},
        {"the third tile left of the gap slides three", {10, 460}, true, {3, 0}, {{3, 0}, {3, 1}, {3, 2}}},
        {"left of the play area slides the whole row", {-50, 460}, true, {3, 0}, {{3, 0}, {3, 1}, {3, 2}}},
        {"two tiles above the gap slide down", {560, 200}, true, {1, 3}, {{1, 3}, {2, 3}}},
        {"the top edge of the gap's row is not inside it", {100, 400}, false, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        TileBoard board = boardOver({0, 40, 640, 520});
        // A click moves tiles only inside the gap's row or column and off the gap itself. Every
        // tile between the click and the gap slides one place, and the gap lands on the clicked
        // cell. A point left of the area still counts as the row's first cell, but y 400, on the
        // top edge of the gap's row, moves nothing.
        EXPECT_EQ(board.MoveAt(c.click), c.moves) << c.name;
        EXPECT_EQ(board.gap(), c.gapAfter) << c.name;
        int moved = 0;
        // Only visible tiles count, because the gap's own tile changes cell on every move and
        // would add one to each moving case.
        for (const TileBoard::Tile& tile : board.tiles())
            moved += tile.visible && !(tile.current == tile.home);
        EXPECT_EQ(moved, int(c.movedHomes.size())) << c.name;
        for (const TileCell& home : c.movedHomes) {
            const TileBoard::Tile& tile = homeTile(board, home);
            // Each slid one place toward where the gap was.
            EXPECT_EQ(tile.current.row - home.row + tile.current.col - home.col, 1) << c.name;
        }
        // One click logs one entry however many tiles slide, and that entry is the gap's cell
        // before the move, (3,3) in every case here.
        ASSERT_EQ(board.moveLog().size(), c.moves ? 1u : 0u) << c.name;
        if (c.moves) {
            EXPECT_EQ(board.moveLog()[0], (TileCell{3, 3})) << c.name;
            // Clicking the logged cell undoes the move.
            EXPECT_TRUE(board.MoveAt(centreOf(board.cellRect(board.moveLog()[0])))) << c.name;
            EXPECT_TRUE(board.IsSolved()) << c.name;
        }
    }
}

TEST(TileBoard, AScrambleUndoneFromItsLogIsSolvedEvenAfterAResize)
{
    // One seeded SpreadRandom serves all three sizes, so the scrambles differ from size to size
    // but repeat from run to run.
    showtests::SpreadRandom random;
    for (int n : {4, 8, 16}) {
        TileBoard board = boardOver({0, 40, 640, 520}, n);
        const int moves = board.Scramble(random);
        // Scramble returns the number of moves it made and logs each one; more than n*n moves is
        // expected for every size.
        EXPECT_GT(moves, n * n) << n;
        EXPECT_EQ(board.moveLog().size(), size_t(moves)) << n;
        EXPECT_FALSE(board.IsSolved()) << n;

        // The window changes size: every tile stays in its cell, at the new cell's rectangle.
        std::vector<TileCell> before;
        for (const TileBoard::Tile& tile : board.tiles())
            before.push_back(tile.current);
        // The new area is 512 x 384 at (8,40). At 4 a side each tile is 128 x 96, so a tile in
        // cell (1,2) must now start at left 8+2*128 = 264 and top 40+96 = 136.
        board.setPlayArea({8, 40, 8 + 512, 40 + 384});
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(board.tiles()[i].current, before[i]) << n;
            const Rect r = board.currentRect(board.tiles()[i]);
            EXPECT_EQ(r.left, 8 + before[i].col * (512 / n)) << n;
            EXPECT_EQ(r.top, 40 + before[i].row * (384 / n)) << n;
        }
        undoByClicks(board);
        EXPECT_TRUE(board.IsSolved()) << n;
    }
}

TEST(TileBoard, ABoardTooSmallForItsTilesIsSkipped)
{
    showtests::SpreadRandom random;
    // A 7 x 7 area cannot hold 4 tiles a side: the board reports it unplayable, a click moves
    // nothing, Scramble makes 0 moves, and the board stays solved.
    TileBoard board = boardOver({0, 40, 7, 47}, 4);
    EXPECT_FALSE(board.playable());
    EXPECT_FALSE(board.MoveAt({1, 46}));
    EXPECT_EQ(board.Scramble(random), 0);
    EXPECT_TRUE(board.IsSolved());
}
