/*
 * Keeps the sliding-tile puzzle in two mirrored tables: each tile's home and current cell in
 * m_tiles, and the tile in each cell in m_grid, which place() updates together. The play area only
 * sets the tile sizes, which turn a click point into a cell. Moves slide tiles along the gap's row
 * or column and log the gap's earlier cell. Scramble feeds random points through the same click
 * path.
 */
#include "shows/TileBoard.h"

#include <algorithm>

#include "platform/Services.h"

using platform::Point;
using platform::Rect;

namespace shows {

namespace {

// Division that rounds toward minus infinity, for points left of or above the play area.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

TileBoard::TileBoard() { reset(); }

void TileBoard::setTilesPerSide(int n)
{
    // Other counts snap down: 12 gives 8, 20 gives 16, and anything below 8 gives 4.
    m_n = n >= kMostTiles ? kMostTiles : n >= 8 ? 8 : kFewestTiles;
    setPlayArea(m_area);
    reset();
}

void TileBoard::reset()
{
    m_tiles.assign(size_t(m_n * m_n), Tile{});
    m_grid.assign(size_t(m_n * m_n), 0);
    for (int row = 0; row < m_n; ++row) {
        for (int col = 0; col < m_n; ++col) {
            const int index = row * m_n + col;
            m_tiles[size_t(index)].home = {row, col};
            place(index, {row, col});
        }
    }
    // The tile whose home is bottom-right serves as the gap: it stays in the grid but is hidden.
    m_gap = {m_n - 1, m_n - 1};
    m_tiles.back().visible = false;
    m_log.clear();
}

void TileBoard::setPlayArea(const Rect& area)
{
    m_area = area;
    // Integer division can leave up to N - 1 pixels unused: a 100-pixel side with 8 tiles gives
    // 12-pixel tiles covering 96.
    m_tileWidth = std::max(0, area.width()) / m_n;
    m_tileHeight = std::max(0, area.height()) / m_n;
}

Rect TileBoard::cellRect(TileCell cell) const
{
    const int left = m_area.left + cell.col * m_tileWidth;
    const int top = m_area.top + cell.row * m_tileHeight;
    return {left, top, left + m_tileWidth, top + m_tileHeight};
}

void TileBoard::place(int tile, TileCell cell)
{
    m_tiles[size_t(tile)].current = cell;
    m_grid[size_t(cell.row * m_n + cell.col)] = tile;
}

TileCell TileBoard::targetOf(Point point) const
{
    const int x = point.x - m_area.left;
    const int y = point.y - m_area.top;
    const int gapLeft = m_gap.col * m_tileWidth;
    const int gapTop = m_gap.row * m_tileHeight;
    const int gapRight = gapLeft + m_tileWidth;
    const int gapBottom = gapTop + m_tileHeight;
    if (gapTop < y && y < gapBottom) {
        if (x < gapLeft)
            return {m_gap.row, std::max(0, floorDiv(x, m_tileWidth))};
        if (x >= gapRight)
            return {m_gap.row, std::min(m_n - 1, x / m_tileWidth)};
        return m_gap;
    }
    if (gapLeft < x && x < gapRight) {
        if (y < gapTop)
            return {std::max(0, floorDiv(y, m_tileHeight)), m_gap.col};
        if (y >= gapBottom)
            return {std::min(m_n - 1, y / m_tileHeight), m_gap.col};
    }
    return m_gap;
}

bool TileBoard::MoveAt(Point point)
{
    if (!playable())
        return false;
    return MoveFrom(targetOf(point));
}

bool TileBoard::MoveFrom(TileCell cell, bool logMove)
{
    if (cell.row < 0 || cell.col < 0 || cell.row >= m_n || cell.col >= m_n || cell == m_gap)
        return false;
    if (cell.row != m_gap.row && cell.col != m_gap.col)
        return false;
    const TileCell start = m_gap;
    const int rowStep = cell.row == m_gap.row ? 0 : (cell.row < m_gap.row ? -1 : 1);
    const int colStep = cell.col == m_gap.col ? 0 : (cell.col < m_gap.col ? -1 : 1);
    // The gap is itself a hidden tile, set aside here and put into the emptied cell once the
    // others have slid.
    const int gapTile = tileAt(m_gap);
    // Each tile between the gap and the cell slides one place toward the gap, which ends where
    // the clicked tile was.
    while (m_gap != cell) {
        const TileCell next{m_gap.row + rowStep, m_gap.col + colStep};
        // Example: gap at (2, 0), cell (2, 3): the tiles in columns 1, 2 and 3 move to 0, 1 and 2,
        // and the gap tile lands in column 3.
        place(tileAt(next), m_gap);
        m_gap = next;
    }
    place(gapTile, m_gap);
    if (logMove)
        m_log.push_back(start);
    return true;
}

bool TileBoard::IsSolved() const
{
    return std::all_of(m_tiles.begin(), m_tiles.end(), [](const Tile& t) { return t.current == t.home; });
}

void TileBoard::eraseLogEntry(size_t index)
{
    if (index < m_log.size())
        m_log.erase(m_log.begin() + std::ptrdiff_t(index));
}

int TileBoard::Scramble(platform::RandomService& random)
{
    m_log.clear();
    if (!playable())
        return 0;
    const int clicks = m_n * m_n * kScrambleClicksPerTile;
    const int width = m_area.width();
    const int height = m_area.height();
    for (int i = 0; i < clicks; ++i) {
        // playable() guarantees a width and height of at least 2 N pixels, so the modulo never
        // divides by zero.
        const int x = random.next() % width + m_area.left;
        const int y = random.next() % height + m_area.top;
        MoveAt({x, y});
    }
    // Clicks that moved nothing log nothing, so this can be fewer than the clicks made.
    return int(m_log.size());
}

}  // namespace shows
