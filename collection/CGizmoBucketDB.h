#pragma once

#include <cstdint>
#include <vector>

#include "collection/CAssetBucketDB.h"

// How an item of the content picker's list relates to the picker's last nearest-item query.
struct Relation {
    // Lowered by every query and raised by one that picks the item again; an item whose age
    // falls below 0 leaves the list at the end of the query.
    int32_t age = -1;
    // The item's date against the query's: -100 the oldest to 100 the newest; -200 not computed.
    int32_t datePercent = -200;
    // Likeness of the item's average colour to the query's, 0 to 100; -200 not computed.
    int32_t colourPercent = -200;
    // Kept with the row; nothing sets them.
    int32_t further[4] = {-1, -1, -1, -1};
};

// The content picker's working list: a list that keeps one relation row beside each item, in
// step with the items through every insertion, removal and sort.
class CGizmoBucketDB : public CAssetBucketDB {
public:
    CGizmoBucketDB() = default;

    bool InsertAt(int position, std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition) override;
    int Add(std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition) override;
    void RemoveAt(int position) override;
    void Clear() override;

    // Clear under the picker's name.
    void RemoveAll() { Clear(); }
    // By date, oldest first when ascending; rows stay with their items.
    void Sort(bool ascending) { SortByDate(ascending ? 1 : 0); }

    // The row of the item at the position; the defaults for a position outside the list.
    Relation GetRelation(int position) const;
    // The row itself, for the query that updates it; null outside the list.
    Relation* RelationAt(int position);

protected:
    void Reorder(const std::vector<int>& order) override;

private:
    std::vector<Relation> m_relations;
};
