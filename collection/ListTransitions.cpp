// The transitions working lists hold. Lists know transitions only by their declaration; making
// and destroying them happens here, where the transition kinds are known.

#include "collection/CAssetBucketDB.h"

// No transition kind is built into the program yet: nothing can make a transition object, so
// no list ever holds one to delete or copy.
void TransitionDeleter::operator()(CAnimBase*) const {}

TransitionPtr MakeTransitionFrom(const CAnimBase*, CAssetBase*) { return nullptr; }
