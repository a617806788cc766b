// An item as the slide of a transition.

#include "collection/CAssetBase.h"

bool CAssetBase::IsVideoSlide() const { return GetType() == kTypeVideo; }

// A video's first frame comes at the size it plays at (CAssetVideo::SlidePicture).
const Img32& CAssetBase::SlidePicture(int width, int height)
{
    if (!displayImage.hasPixels() || displayImage.width() != width || displayImage.height() != height)
        PrepareDisplay(width, height);
    return displayImage;
}
