// An item as the slide of a transition.

#include "collection/CAssetVideo.h"

bool CAssetBase::IsVideoSlide() const { return GetType() == kTypeVideo; }

const Img32& CAssetBase::SlidePicture(int width, int height)
{
    if (IsVideoSlide()) {
        // The first frame at the video's own size, which loading it tells.
        const auto& video = static_cast<const CAssetVideo&>(*this);
        if (!fullImage().hasPixels() && !LoadFull())
            return displayImage;
        PrepareDisplay(video.frameWidth, video.frameHeight);
        return displayImage;
    }
    if (!displayImage.hasPixels() || displayImage.width() != width || displayImage.height() != height)
        PrepareDisplay(width, height);
    return displayImage;
}
