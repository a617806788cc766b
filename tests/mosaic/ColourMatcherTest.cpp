#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/CMainAssetDB.h"
#include "mosaic/ColourMatcher.h"

using mosaic::ColourMatcher;

namespace {

AssetGuid guidOf(uint32_t n) { return AssetGuid::fromWords(n, 0xAAAA, 0xBBBB, 0xCCCC); }

void addPicture(CMainAssetDB& db, uint32_t colour, uint32_t guid)
{
    auto item = std::make_unique<CAssetImage>();
    item->averageColour = int32_t(colour);
    item->guid = guidOf(guid);
    db.Add(std::move(item));
}

// How the collections of the property test draw their colours.
enum class Spread {
    Palette,    // every channel one of five values: many equal colours and equal distances
    Anywhere,   // the whole cube
    Clustered,  // a small dark box, asked about from anywhere
    Greys,      // the grey axis only: long runs of equal distances
};

uint32_t colourFor(Spread spread, std::mt19937& random)
{
    const auto channel = [&](int lo, int hi) { return uint32_t(lo + int(random() % uint32_t(hi - lo + 1))); };
    switch (spread) {
    case Spread::Palette: {
        static constexpr uint32_t kSteps[] = {0, 64, 128, 192, 255};
        return kSteps[random() % 5] << 16 | kSteps[random() % 5] << 8 | kSteps[random() % 5];
    }
    case Spread::Anywhere: return random() & 0xFFFFFF;
    case Spread::Clustered: return channel(20, 60) << 16 | channel(10, 40) << 8 | channel(30, 50);
    case Spread::Greys: {
        const uint32_t v = channel(0, 255);
        return v << 16 | v << 8 | v;
    }
    }
    return 0;
}

}  // namespace

// The lookup equals the linear scan on 10,000 random cases: collections of every size and
// spread, with videos among the pictures, several items sharing the skipped item's GUID, and
// asked colours near and far (with a fourth byte the scan ignores).
TEST(ColourMatcher, EqualsTheLinearScanOnRandomCollectionsWithTies)
{
    std::mt19937 random(20040105);
    const Spread spreads[] = {Spread::Palette, Spread::Anywhere, Spread::Clustered, Spread::Greys};
    const int sizes[] = {1, 2, 7, 60, 500, 5000};
    int cases = 0;
    for (const Spread spread : spreads) {
        for (const int size : sizes) {
            CMainAssetDB db;
            for (int i = 0; i < size; ++i) {
                if (random() % 8 == 0)
                    db.Add(std::make_unique<CAssetVideo>());
                // One GUID in ten repeats: the skipped item then stands at several indices.
                addPicture(db, colourFor(spread, random) | (random() % 4 == 0 ? 0x7F000000u : 0), random() % 10 == 0 ? 7 : uint32_t(i + 100));
            }
            const CAssetBase* skip = random() % 2 ? db.GetAt(db.GetCount() - 1) : nullptr;
            const ColourMatcher matcher = ColourMatcher::fromDatabase(db, skip);
            for (int q = 0; q < 420; ++q, ++cases) {
                const uint32_t asked = (q % 2 ? colourFor(spread, random) : random() & 0xFFFFFF) | (random() << 24);
                ASSERT_EQ(matcher.find(asked), db.FindNearestColour(asked, skip, nullptr))
                    << "spread " << int(spread) << ", " << size << " items, colour " << std::hex << asked;
            }
        }
    }
    EXPECT_GE(cases, 10000);
}

TEST(ColourMatcher, AmongEqualColoursAndEqualDistancesTheHighestIndexWins)
{
    CMainAssetDB db;
    addPicture(db, 0x102030, 1);  // 0
    addPicture(db, 0x102030, 2);  // 1: the same colour later
    addPicture(db, 0x102032, 3);  // 2: two away from 0x102030
    addPicture(db, 0x10202E, 4);  // 3: two away on the other side
    const ColourMatcher matcher = ColourMatcher::fromDatabase(db, nullptr);
    EXPECT_EQ(matcher.size(), 3);
    EXPECT_EQ(matcher.find(0x102030), 1);
    EXPECT_EQ(matcher.find(0x102031), 2) << "one away from index 1 and from index 2";
    EXPECT_EQ(matcher.find(0x102030 + 0x010000), 1);
    EXPECT_EQ(matcher.find(0x10202F), 3);
}

TEST(ColourMatcher, FindsNothingWithoutAnotherPicture)
{
    CMainAssetDB db;
    EXPECT_EQ(ColourMatcher::fromDatabase(db, nullptr).find(0x808080), -1);
    db.Add(std::make_unique<CAssetVideo>());
    addPicture(db, 0x808080, 9);
    addPicture(db, 0x202020, 9);
    const ColourMatcher matcher = ColourMatcher::fromDatabase(db, db.GetAt(1));
    EXPECT_TRUE(matcher.empty());
    EXPECT_EQ(matcher.find(0x808080), -1);
    EXPECT_EQ(db.FindNearestColour(0x808080, db.GetAt(1), nullptr), -1);
}
