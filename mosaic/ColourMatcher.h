#pragma once

#include <cstdint>
#include <vector>

class CAssetBase;
class CMainAssetDB;

namespace mosaic {

// The mosaic's nearest-picture lookup. It answers exactly what CMainAssetDB::FindNearestColour
// answers (the picture whose average colour has the smallest sum of channel distances to the
// asked colour, the highest database index among equal distances) without scanning every
// picture for every tile.
//
// Pictures of one colour can only ever win by their highest index, so each distinct colour is
// kept once, with that index. The colours are bucketed in a uniform grid over the RGB cube; a
// lookup visits the grid's cells in rings around the asked colour's cell, skips every cell that
// lies farther (by the same distance) than the best candidate so far, and stops once a whole
// ring lies farther. Cells at exactly the best distance are still visited, for ties.
//
// Built once per mosaic; find() may be called from any number of threads at once.
class ColourMatcher {
public:
    struct Entry {
        uint32_t colour;  // 0x00RRGGBB; the fourth byte is ignored
        int index;        // database index
    };

    ColourMatcher() = default;
    explicit ColourMatcher(std::vector<Entry> entries);

    // The database's pictures, less every item that has skip's GUID (as the scan skips them).
    static ColourMatcher fromDatabase(const CMainAssetDB& db, const CAssetBase* skip);

    // The index of the nearest colour, -1 when there is none.
    int find(uint32_t colour) const;

    bool empty() const { return m_colours.empty(); }
    // Distinct colours held.
    int size() const { return int(m_colours.size()); }
    int gridSide() const { return m_side; }

private:
    struct Best {
        int distance;
        int index;
    };
    int cellOf(int channel) const { return channel >> m_shift; }
    void searchCell(int cell, int r, int g, int b, Best& best) const;

    int m_shift = 8;  // channel >> shift is the cell coordinate
    int m_side = 1;   // cells per axis
    // The occupied cells' coordinate range on each axis; no colour lies outside it.
    int m_lo[3] = {0, 0, 0};
    int m_hi[3] = {-1, -1, -1};
    // Colours grouped by cell: cell c holds m_colours[m_start[c] .. m_start[c + 1]).
    std::vector<uint32_t> m_start;
    std::vector<uint32_t> m_colours;
    std::vector<int> m_indices;
};

}  // namespace mosaic
