#pragma once

#include <vector>

#include "platform/Geometry.h"

namespace platform {
class RandomService;
}

namespace shows {

// A cell of the tile grid: row and column, both counted from the top-left.
struct TileCell {
    int row = 0;
    int col = 0;

    friend bool operator==(const TileCell&, const TileCell&) = default;
};

// The sliding-tile puzzle without its window: N x N tiles over a play area, the bottom-right
// one taken away as the gap, and the log of the moves made.
//
// Tiles know their place by grid cell, never by pixels, so a play area that changes size keeps
// every tile in its cell, and the log (the gap's cell before each move) still undoes the moves
// after a resize. Rectangles are in the window's client coordinates.
class TileBoard {
public:
    static constexpr int kFewestTiles = 4;
    static constexpr int kMostTiles = 16;
    // Clicks a scramble makes for each tile.
    static constexpr int kScrambleClicksPerTile = 50;
    // A tile narrower or lower than this cannot be played: the board is skipped.
    static constexpr int kMinTileSide = 2;

    struct Tile {
        TileCell home;
        TileCell current;
        bool visible = true;
    };

    TileBoard();

    // Tiles per side: 4, 8 or 16.
    int tilesPerSide() const { return m_n; }
    // Starts a board of n tiles per side (every tile home, log empty); n is brought to 4, 8 or 16.
    void setTilesPerSide(int n);
    // Every tile home, the bottom-right one the gap, the log emptied.
    void reset();

    const platform::Rect& playArea() const { return m_area; }
    // Tile sizes follow the area (area / N, integer division); tiles keep their cells.
    void setPlayArea(const platform::Rect& area);
    int tileWidth() const { return m_tileWidth; }
    int tileHeight() const { return m_tileHeight; }
    // False while the tiles are too small to play or draw.
    bool playable() const { return m_tileWidth >= kMinTileSide && m_tileHeight >= kMinTileSide; }

    const std::vector<Tile>& tiles() const { return m_tiles; }
    platform::Rect cellRect(TileCell cell) const;
    platform::Rect homeRect(const Tile& tile) const { return cellRect(tile.home); }
    platform::Rect currentRect(const Tile& tile) const { return cellRect(tile.current); }
    TileCell gap() const { return m_gap; }
    // The index (in tiles()) of the tile in the cell.
    int tileIn(TileCell cell) const { return tileAt(cell); }

    // A click at the point (client coordinates). Inside the gap's row (strictly between its top
    // and bottom edge) the tiles between the point and the gap slide one place toward the gap;
    // otherwise inside its column likewise. True when anything moved; the gap's cell before the
    // move is then appended to the log.
    bool MoveAt(platform::Point point);
    // The same move by cell: the tiles between the cell and the gap slide when the cell shares
    // the gap's row or column. Clicking a logged cell undoes the move that logged it; a replay
    // undoing moves does not log them again (logMove false), so the log always leads from the
    // solved board to this one.
    bool MoveFrom(TileCell cell, bool logMove = true);

    bool IsSolved() const;

    const std::vector<TileCell>& moveLog() const { return m_log; }
    void clearLog() { m_log.clear(); }
    void eraseLogEntry(size_t index);

    // N x N x 50 clicks at random points of the play area (x = random mod width + left, and
    // so for y); the log is emptied first and holds the moves that happened. Returns their
    // number. Nothing happens on a board that cannot be played.
    int Scramble(platform::RandomService& random);

private:
    int tileAt(TileCell cell) const { return m_grid[size_t(cell.row * m_n + cell.col)]; }
    void place(int tile, TileCell cell);
    // The cell a click at the point slides toward the gap, or the gap itself for none.
    TileCell targetOf(platform::Point point) const;

    int m_n = kFewestTiles;
    platform::Rect m_area;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    std::vector<Tile> m_tiles;  // by home position: tile r * N + c belongs in row r, column c
    std::vector<int> m_grid;    // the tile in each cell, row by row
    TileCell m_gap;
    std::vector<TileCell> m_log;
};

}  // namespace shows
