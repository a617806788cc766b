// An item as the slide of a transition.

#include "collection/CAssetVideo.h"

bool CAssetBase::IsVideoSlide() const { return GetType() == kTypeVideo; }

const Img32& CAssetBase::SlidePicture(int width, int height)
{
    if (IsVideoSlide()) {
        // The first frame at the video's own size, which loading it tells, made smaller to fit
        // the frame when it is larger: as the video then plays.
        const auto& video = static_cast<const CAssetVideo&>(*this);
        if (!fullImage().hasPixels() && !LoadFull())
            return displayImage;
        const platform::FrameSize shown = platform::shrunkToFit(video.frameWidth, video.frameHeight, width, height);
        PrepareDisplay(shown.width, shown.height);
        return displayImage;
    }
    if (!displayImage.hasPixels() || displayImage.width() != width || displayImage.height() != height)
        PrepareDisplay(width, height);
    return displayImage;
}
