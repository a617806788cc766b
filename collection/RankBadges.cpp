/*
 * Reads each rank's badge bitmap from the system folder on first request and keeps it in a static
 * cache, one slot per rank and variant. badgeFor fills a slot only from a load that succeeded, so
 * a failed read leaves it empty for the next call to retry; FreeRankBadges empties every slot,
 * after which the files are read again.
 */
#include "collection/RankBadges.h"

#include <array>

#include "collection/CDirTree.h"
#include "collection/Rank.h"
#include "imaging/Img32.h"

namespace rankbadges {

namespace {

// Files by rank 0-6; rank 5 has none.
constexpr const char* kFiles[kRankCount][2] = {
    {"RankNone.bmp", "RankNones.bmp"},
    {"RankOneStar.bmp", "RankOneStars.bmp"},
    {"RankTwoStars.bmp", "RankTwoStarss.bmp"},
    {"RankThreeStars.bmp", "RankThreeStarss.bmp"},
    {"RankBlueRibbon.bmp", "RankBlueRibbons.bmp"},
    {nullptr, nullptr},
    {"RankTrash.bmp", "RankTrashs.bmp"},
};

std::array<std::array<Img32, 2>, kRankCount>& cache()
{
    static std::array<std::array<Img32, 2>, kRankCount> badges;
    return badges;
}

}  // namespace

const Img32* badgeFor(int rank, bool selected)
{
    // Rank 5 has no file names, so it gives null just as an out-of-range rank does.
    if (rank < 0 || rank >= kRankCount || !kFiles[rank][0])
        return nullptr;
    Img32& badge = cache()[rank][selected ? 1 : 0];
    if (!badge.hasPixels()) {
        if (!g_dirTree)
            return nullptr;
        Img32 loaded;
        if (!loaded.LoadBmp(g_dirTree->systemFolder + "/" + kFiles[rank][selected ? 1 : 0]))
            return nullptr;
        badge = std::move(loaded);
    }
    return &badge;
}

void FreeRankBadges()
{
    for (auto& pair : cache()) {
        for (Img32& badge : pair)
            badge.Free();
    }
}

}  // namespace rankbadges
