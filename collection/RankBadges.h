#pragma once

class Img32;

// The rank badge pictures of the system folder, read once on first use and kept until
// FreeRankBadges. A pixel of value 0 is transparent.
namespace rankbadges {

// The badge of a rank (the selected variant when asked); null for a rank without one, or
// while its file cannot be read (it is tried again at the next call).
const Img32* badgeFor(int rank, bool selected);

void FreeRankBadges();

}  // namespace rankbadges
