/*
 * Counts each announcement and emits changed(); one static instance serves the process.
 */
#include "shell/CollectionChanges.h"

namespace shell {

void CollectionChanges::announce()
{
    ++m_count;
    emit changed();
}

CollectionChanges& collectionChanges()
{
    static CollectionChanges changes;
    return changes;
}

}  // namespace shell
