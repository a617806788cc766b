/*
 * Keeps one relation row beside each item of the base list. Each insertion, addition, removal,
 * clear and reorder lets the base class act first, then makes the same change to m_relations. New
 * rows start at the defaults, and the row at a position always belongs to the item at that
 * position.
 */
#include "collection/CGizmoBucketDB.h"

bool CGizmoBucketDB::InsertAt(int position, std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition)
{
    if (!CAssetBucketDB::InsertAt(position, std::move(item), dbIndex, std::move(transition)))
        return false;
    // A row is inserted only after the base has accepted the item, so a refused insertion leaves
    // the rows unchanged.
    m_relations.insert(m_relations.begin() + position, Relation{});
    return true;
}

int CGizmoBucketDB::Add(std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition)
{
    const int position = CAssetBucketDB::Add(std::move(item), dbIndex, std::move(transition));
    // A negative position means the base refused the item, so no row is added.
    if (position >= 0)
        m_relations.emplace_back();
    return position;
}

void CGizmoBucketDB::RemoveAt(int position)
{
    // The position is checked first so that the erase below never runs past the end.
    if (position < 0 || position >= GetCount())
        return;
    CAssetBucketDB::RemoveAt(position);
    m_relations.erase(m_relations.begin() + position);
}

void CGizmoBucketDB::Clear()
{
    CAssetBucketDB::Clear();
    m_relations.clear();
}

Relation CGizmoBucketDB::GetRelation(int position) const
{
    return position >= 0 && position < int(m_relations.size()) ? m_relations[size_t(position)] : Relation{};
}

Relation* CGizmoBucketDB::RelationAt(int position)
{
    return position >= 0 && position < int(m_relations.size()) ? &m_relations[size_t(position)] : nullptr;
}

void CGizmoBucketDB::Reorder(const std::vector<int>& order)
{
    CAssetBucketDB::Reorder(order);
    std::vector<Relation> relations;
    relations.reserve(order.size());
    // order[i] is the old position of the item that ends up at i; for example, {2,0,1} moves old
    // row 2 to the front.
    for (const int from : order)
        relations.push_back(m_relations[size_t(from)]);
    m_relations = std::move(relations);
}
