#include "mosaic/ColourMatcher.h"

#include <algorithm>
#include <cstdlib>

#include "collection/CAssetImage.h"
#include "collection/CMainAssetDB.h"

namespace mosaic {

namespace {

constexpr uint32_t kRgb = 0x00FFFFFFu;
// Aim for about this many distinct colours in a cell.
constexpr int kColoursPerCell = 4;
constexpr int kMaxShift = 8;
constexpr int kMinShift = 3;  // 32 cells a side at most

int red(uint32_t c) { return int((c >> 16) & 0xFF); }
int green(uint32_t c) { return int((c >> 8) & 0xFF); }
int blue(uint32_t c) { return int(c & 0xFF); }

// The distance from a channel value to the nearest value of [lo, hi].
int gap(int v, int lo, int hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }

}  // namespace

ColourMatcher::ColourMatcher(std::vector<Entry> entries)
{
    for (Entry& e : entries)
        e.colour &= kRgb;
    // One entry per colour, with its highest index: the only one of them that can ever win.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.colour != b.colour ? a.colour < b.colour : a.index > b.index;
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.colour == b.colour; }),
                  entries.end());
    if (entries.empty())
        return;

    // Halve the cells until they hold few enough colours each (on average over the whole cube).
    m_shift = kMaxShift;
    while (m_shift > kMinShift && (int64_t(entries.size()) >> (3 * (kMaxShift - m_shift))) > kColoursPerCell)
        --m_shift;
    m_side = 1 << (kMaxShift - m_shift);
    const auto cellIndex = [this](uint32_t c) {
        return (cellOf(red(c)) * m_side + cellOf(green(c))) * m_side + cellOf(blue(c));
    };

    m_start.assign(size_t(m_side) * m_side * m_side + 1, 0);
    for (int axis = 0; axis < 3; ++axis) {
        m_lo[axis] = m_side;
        m_hi[axis] = -1;
    }
    for (const Entry& e : entries) {
        ++m_start[size_t(cellIndex(e.colour)) + 1];
        const int coords[3] = {cellOf(red(e.colour)), cellOf(green(e.colour)), cellOf(blue(e.colour))};
        for (int axis = 0; axis < 3; ++axis) {
            m_lo[axis] = std::min(m_lo[axis], coords[axis]);
            m_hi[axis] = std::max(m_hi[axis], coords[axis]);
        }
    }
    for (size_t c = 1; c < m_start.size(); ++c)
        m_start[c] += m_start[c - 1];
    m_colours.resize(entries.size());
    m_indices.resize(entries.size());
    std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
    for (const Entry& e : entries) {
        const uint32_t at = fill[size_t(cellIndex(e.colour))]++;
        m_colours[at] = e.colour;
        m_indices[at] = e.index;
    }
}

ColourMatcher ColourMatcher::fromDatabase(const CMainAssetDB& db, const CAssetBase* skip)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(db.GetCount()));
    for (int i = 0; i < db.GetCount(); ++i) {
        const CAssetBase* item = db.GetAt(i);
        if (!item || item->GetType() != CAssetBase::kTypeImage)
            continue;
        if (skip && item->guid == skip->guid)
            continue;
        entries.push_back({uint32_t(static_cast<const CAssetImage*>(item)->averageColour), i});
    }
    return ColourMatcher(std::move(entries));
}

void ColourMatcher::searchCell(int cell, int r, int g, int b, Best& best) const
{
    const uint32_t end = m_start[size_t(cell) + 1];
    for (uint32_t i = m_start[size_t(cell)]; i < end; ++i) {
        const uint32_t c = m_colours[i];
        const int d = std::abs(r - red(c)) + std::abs(g - green(c)) + std::abs(b - blue(c));
        if (d < best.distance || (d == best.distance && m_indices[i] > best.index))
            best = {d, m_indices[i]};
    }
}

int ColourMatcher::find(uint32_t colour) const
{
    if (m_colours.empty())
        return -1;
    const int q[3] = {red(colour), green(colour), blue(colour)};
    const int home[3] = {cellOf(q[0]), cellOf(q[1]), cellOf(q[2])};
    const int cellSide = 1 << m_shift;
    Best best{1 << 30, -1};

    // The first ring that reaches the occupied cells.
    int ring = 0;
    for (int axis = 0; axis < 3; ++axis)
        ring = std::max(ring, gap(home[axis], m_lo[axis], m_hi[axis]));
    const int lastRing = std::max({home[0] - m_lo[0], m_hi[0] - home[0], home[1] - m_lo[1], m_hi[1] - home[1],
                                   home[2] - m_lo[2], m_hi[2] - home[2]});
    for (; ring <= lastRing; ++ring) {
        // Every cell of ring k lies at least (k - 1) cell sides and one value away on some axis.
        if (ring > 0 && (ring - 1) * cellSide + 1 > best.distance)
            break;
        const int x0 = std::max(home[0] - ring, m_lo[0]);
        const int x1 = std::min(home[0] + ring, m_hi[0]);
        const int y0 = std::max(home[1] - ring, m_lo[1]);
        const int y1 = std::min(home[1] + ring, m_hi[1]);
        for (int x = x0; x <= x1; ++x) {
            const int dx = gap(q[0], x * cellSide, x * cellSide + cellSide - 1);
            if (dx > best.distance)
                continue;
            const bool xOnRing = std::abs(x - home[0]) == ring;
            for (int y = y0; y <= y1; ++y) {
                const int dxy = dx + gap(q[1], y * cellSide, y * cellSide + cellSide - 1);
                if (dxy > best.distance)
                    continue;
                const bool onRing = xOnRing || std::abs(y - home[1]) == ring;
                // Inside the ring's x and y faces every z of the ring's span; elsewhere only
                // its two z faces.
                const int zStep = onRing || ring == 0 ? 1 : 2 * ring;
                for (int z = home[2] - ring; z <= home[2] + ring; z += zStep) {
                    if (z < m_lo[2] || z > m_hi[2])
                        continue;
                    const int d = dxy + gap(q[2], z * cellSide, z * cellSide + cellSide - 1);
                    if (d > best.distance)
                        continue;
                    searchCell((x * m_side + y) * m_side + z, q[0], q[1], q[2], best);
                }
            }
        }
    }
    return best.index;
}

}  // namespace mosaic
