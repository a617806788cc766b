#pragma once

#include <vector>

#include "platform/Geometry.h"

class CAssetBase;
class CXFormBase;

// Red-eye fixes hold a point of the picture as it is when the fix is applied: after every turn
// and mirror before it in the edit list. When an earlier turn or mirror changes, the points
// must move with the picture or the fixes land beside the eyes. A snapshot of the list's
// geometry taken before such a change lets the fixes be carried over to the list after it.
namespace editgeometry {

// What one edit of the list does to picture points.
struct Step {
    const CXFormBase* edit = nullptr;  // compared only, to find the fix again after the change
    int type = 0;
    int degrees = 0;                   // quarter turns
};

struct Snapshot {
    std::vector<Step> steps;
    // The picture's size before any edit; empty while the item's size is unknown.
    int width = 0;
    int height = 0;
};

// The geometry of the item's edit list as it renders now (its edited size belongs to it).
Snapshot take(const CAssetBase& item);

// Moves every red-eye fix of the item that the snapshot knows to the spot of the picture it
// covered before the change. Mirrors map x to width - x, turns map whole pixels.
void carryRedEyeFixes(const Snapshot& before, CAssetBase& item);

}  // namespace editgeometry
