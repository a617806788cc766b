// The collection database's queries: nearest colour, the list fillers and the content
// picker's nearest-item query.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "platform/AsciiCase.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Reads colour as 0x00RRGGBB and ignores the top byte; for example, 0x00FF8000 gives r 255, g 128,
// b 0.
Rgb split(uint32_t colour) { return {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)}; }

// |dR| + |dG| + |dB| between the reference and a picture's average colour; 0 for other kinds.
int colourDistance(const Rgb& reference, const CAssetBase& item)
{
    // Items that are not pictures count as distance 0. FillGizmoNearest therefore ranks them by
    // date alone, while FindNearestColour skips them before asking.
    if (item.GetType() != CAssetBase::kTypeImage)
        return 0;
    const Rgb c = split(uint32_t(static_cast<const CAssetImage&>(item).averageColour));
    // Each channel differs by at most 255, so the distance lies between 0 and 765.
    return std::abs(reference.r - c.r) + std::abs(reference.g - c.g) + std::abs(reference.b - c.b);
}

struct GuidHash {
    size_t operator()(const AssetGuid& g) const
    {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, g.data4, 8);
        b = (uint64_t(g.data1) << 32) | (uint64_t(g.data2) << 16) | g.data3;
        // Mixes the last eight GUID bytes, multiplied by an odd constant, with the first three
        // fields. It only spreads the search's GUID set over buckets; the set itself still
        // compares whole GUIDs.
        return size_t(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

// Squared distances of dates that may lie centuries apart: exact in 128 bits.
__extension__ typedef unsigned __int128 Wide;

Wide nearness(int64_t date, int64_t reference, int colour)
{
    // The difference is taken in unsigned arithmetic, so two dates at opposite ends of the int64
    // range give at most 2^64-1 without signed overflow.
    const uint64_t d = date >= reference ? uint64_t(date) - uint64_t(reference) : uint64_t(reference) - uint64_t(date);
    // Date units and colour points weigh the same in this sum of squares. For example, 3 date
    // units away with colour distance 4 scores 9 + 16 = 25.
    return Wide(d) * d + Wide(uint64_t(colour) * uint64_t(colour));
}

// Where the item's date lies between the reference and the collection's earliest (-100) or
// latest (100) date; 0 when that side of the span is empty.
int32_t datePercent(int64_t date, int64_t reference, int64_t earliest, int64_t latest)
{
    const long double offset = (long double)date - (long double)reference;
    // The span is taken on the item's side of the reference. For example, with reference 100,
    // earliest 0 and latest 300: date 250 gives 150/200, so 75; date 50 gives -50/100, so -50.
    const long double span = date >= reference ? (long double)latest - reference : (long double)reference - earliest;
    // An empty span happens when the date equals the reference and the reference is the latest
    // date.
    if (span <= 0)
        return 0;
    const long double percent = offset / span * 100;
    // The result is truncated toward zero and kept within -100 to 100.
    return int32_t(std::max<long double>(-100, std::min<long double>(100, percent)));
}

struct Candidate {
    Wide distance;
    int index;
};

// Nearer first; of two at one distance, the later item.
bool nearer(const Candidate& a, const Candidate& b)
{
    // Used as the heap's "less", this puts the farthest kept candidate at the heap's front, and at
    // equal distance the lower index.
    return a.distance != b.distance ? a.distance < b.distance : a.index > b.index;
}

int32_t colourPercent(const CAssetBase& item, int distance)
{
    if (item.GetType() != CAssetBase::kTypeImage)
        return 100;
    // Truncates the percentage; for example, distance 0 gives 100, 153 gives 80 and 765 gives 0.
    return int32_t(100.0 - distance / 765.0 * 100.0);
}

}  // namespace

int CMainAssetDB::FindNearestColour(uint32_t colour, const CAssetBase* skip, ColourDifferences* differences) const
{
    const Rgb reference = split(colour);
    // Starts above the largest possible distance of 765, so the first picture met always becomes
    // the candidate.
    int best = 768;
    int bestIndex = -1;
    for (int i = GetCount() - 1; i >= 0; --i) {
        const CAssetBase& item = *m_items[size_t(i)];
        if (item.GetType() != CAssetBase::kTypeImage)
            continue;
        const int distance = colourDistance(reference, item);
        if (distance >= best && distance != 0)
            continue;
        // Only a candidate is compared with the skipped item: the GUID test costs more.
        if (skip && item.guid == skip->guid)
            continue;
        best = distance;
        bestIndex = i;
        if (distance == 0)
            break;
    }
    // With no picture found, differences is left untouched. The signs are reference minus picture:
    // reference 0x00102030 against a picture of 0x00152530 gives dR -5, dG -5, dB 0.
    if (differences && bestIndex >= 0) {
        const Rgb c = split(uint32_t(static_cast<const CAssetImage&>(*m_items[size_t(bestIndex)]).averageColour));
        differences->dB = reference.b - c.b;
        differences->dG = reference.g - c.g;
        differences->dR = reference.r - c.r;
    }
    return bestIndex;
}

int CMainAssetDB::FillBucketByTopicAndRank(CAssetBucketDB& list, const std::string& topic, int minimumRank) const
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        const CAssetBase& item = *m_items[size_t(i)];
        if (item.rank >= minimumRank && item.rank < kRankOldFiveStars && platform::equalNoCase(item.topic, topic))
            list.AddCopy(item, i, nullptr);
    }
    return list.GetCount();
}

int CMainAssetDB::FillBucketByTopic(CGizmoBucketDB& list, const std::string& topic) const
{
    // Unlike the other fillers, this one replaces what the picker held instead of appending to it.
    list.Clear();
    for (int i = GetCount() - 1; i >= 0; --i) {
        const CAssetBase& item = *m_items[size_t(i)];
        if (platform::equalNoCase(item.topic, topic))
            list.AddCopy(item, i, nullptr);
    }
    return list.GetCount();
}

int CMainAssetDB::FillBucketFiltered(CAssetBucketDB& list, const std::string& topic, uint32_t rankMask, bool pictures,
                                     bool slideShows, bool videos) const
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        const CAssetBase& item = *m_items[size_t(i)];
        const int type = item.GetType();
        const bool kindWanted = (type == CAssetBase::kTypeImage && pictures) ||
                                (type == CAssetBase::kTypeSlideShow && slideShows) ||
                                (type == CAssetBase::kTypeVideo && videos);
        // The rank is range-checked before the shift, because shifting by a negative or too large
        // count is undefined. For example, rank 2 needs bit 0x4 in rankMask.
        if (!kindWanted || item.rank < 0 || item.rank > kRankBlueRibbon || !(rankMask & (1u << item.rank)))
            continue;
        if (platform::equalNoCase(item.topic, topic))
            list.AddCopy(item, i, nullptr);
    }
    return list.GetCount();
}

int CMainAssetDB::FillBucketBySearch(CAssetBucketDB& list, const std::string& text) const
{
    const std::string wanted = platform::toUpperAscii(text);
    // The list's GUIDs, kept as it grows: a search over a large collection would otherwise
    // scan the list once per match.
    std::unordered_set<AssetGuid, GuidHash> inList;
    // Seeding the set with the rows already in the list keeps a search added to a non-empty list
    // from duplicating them.
    for (int p = 0; p < list.GetCount(); ++p)
        inList.insert(list.GetAt(p)->guid);
    for (int i = GetCount() - 1; i >= 0; --i) {
        const CAssetBase& item = *m_items[size_t(i)];
        // An empty search text matches every item.
        const bool matches = wanted.empty() || platform::toUpperAscii(item.topic).find(wanted) != std::string::npos ||
                             platform::toUpperAscii(item.caption).find(wanted) != std::string::npos;
        if (!matches || inList.count(item.guid))
            continue;
        // A GUID is recorded only when the copy was accepted, so a later item with the same GUID
        // can still be tried.
        if (list.AddCopy(item, i, nullptr) >= 0)
            inList.insert(item.guid);
    }
    return list.GetCount();
}

int CMainAssetDB::FillGizmoNearest(CGizmoBucketDB& list, int64_t date, uint32_t colour, int count) const
{
    // Returns before any ageing, so in this case no row is aged or removed.
    if (count < 1 || m_items.empty())
        return 0;
    // Rows picked again gain 2, a net +1 per call; rows that are missed lose 1. A row at age 0
    // that is missed once drops to -1 and is removed below, while a row picked three times
    // survives two misses.
    for (int p = 0; p < list.GetCount(); ++p)
        list.RelationAt(p)->age -= 1;

    // One pass over the collection finds its date span and the count nearest items, nearest
    // first: the same items, in the same order, as picking the nearest unpicked item count
    // times, without count passes over a large collection.
    const Rgb reference = split(colour);
    // Seeded from the first item; the scan below visits every item, this one included.
    int64_t earliest = m_items.front()->date;
    int64_t latest = earliest;
    std::vector<Candidate> nearest;
    nearest.reserve(size_t(std::min(count, GetCount())));
    for (int i = GetCount() - 1; i >= 0; --i) {
        const CAssetBase& item = *m_items[size_t(i)];
        earliest = std::min(earliest, item.date);
        latest = std::max(latest, item.date);
        const Candidate candidate{nearness(item.date, date, colourDistance(reference, item)), i};
        if (int(nearest.size()) < count) {
            nearest.push_back(candidate);
            std::push_heap(nearest.begin(), nearest.end(), nearer);
        } else if (nearer(candidate, nearest.front())) {
            std::pop_heap(nearest.begin(), nearest.end(), nearer);
            nearest.back() = candidate;
            std::push_heap(nearest.begin(), nearest.end(), nearer);
        }
    }
    // Orders the kept candidates nearest first, so new rows are added in that order.
    std::sort_heap(nearest.begin(), nearest.end(), nearer);

    std::unordered_map<int, int> positionOfIndex;
    for (int p = 0; p < list.GetCount(); ++p)
        positionOfIndex.emplace(list.GetDbIndex(p), p);
    int changes = 0;
    for (const Candidate& pick : nearest) {
        const CAssetBase& item = *m_items[size_t(pick.index)];
        const int32_t datePct = datePercent(item.date, date, earliest, latest);
        const int32_t colourPct = colourPercent(item, colourDistance(reference, item));
        Relation* row = nullptr;
        if (auto it = positionOfIndex.find(pick.index); it != positionOfIndex.end()) {
            row = list.RelationAt(it->second);
            row->age += 2;
        } else {
            const int p = list.AddCopy(item, pick.index, nullptr);
            // A copy the list refused is neither mapped nor counted as a change.
            if (p < 0)
                continue;
            positionOfIndex.emplace(pick.index, p);
            row = list.RelationAt(p);
            row->age = 0;
        }
        row->datePercent = datePct;
        row->colourPercent = colourPct;
        ++changes;
    }

    // Removes from the end, so the positions not yet visited do not shift. The index map is stale
    // after this loop but is no longer used.
    for (int p = list.GetCount() - 1; p >= 0; --p) {
        if (list.RelationAt(p)->age < 0) {
            list.RemoveAt(p);
            ++changes;
        }
    }
    return changes;
}
