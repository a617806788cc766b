// The transitions working lists hold. Lists know transitions only by their declaration; making
// and destroying them happens here, where the transition kinds are known.

#include "collection/CAssetBucketDB.h"
#include "imaging/Anim.h"

void TransitionDeleter::operator()(CAnimBase* transition) const
{
    // A transition releases nothing when destroyed; what it owns goes first.
    transition->FreeBuffers();
    delete transition;
}

TransitionPtr MakeTransitionFrom(const CAnimBase* templ, CAssetBase* slide)
{
    if (!templ || !slide)
        return nullptr;
    switch (templ->GetType()) {
    case kAnimWipe:
    case kAnimFadeIn:
    case kAnimFadeOut:
    case kAnimFadeOutIn:
    case kAnimCrossFade:
    case kAnimReveal:
        break;
    default:
        return nullptr;
    }
    // Every item brings its picture into a transition as the slide the transition asks for.
    return templ->CloneFor(slide);
}
