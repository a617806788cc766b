#include "collection/CAssetVideo.h"

using platform::Rect;

Rect CAssetVideo::FitRect(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};
    return Rect{0, 0, width, height};
}

void CAssetVideo::CopyKindFields(const CAssetBase& source)
{
    const auto& video = static_cast<const CAssetVideo&>(source);
    frameWidth = video.frameWidth;
    frameHeight = video.frameHeight;
}
