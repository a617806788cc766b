/*
 * Places a video's first frame: SlidePicture loads it when needed, sizes the display image from
 * FrameRect's on-stage rectangle when a stage is set, else from the frame shrunk into the box.
 */
#include "collection/CAssetVideo.h"

using platform::Rect;

Rect CAssetVideo::FitRect(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};
    return Rect{0, 0, width, height};
}

const Img32& CAssetVideo::SlidePicture(int width, int height)
{
    // The first frame's size is what loading it tells.
    if (!fullImage().hasPixels() && !LoadFull())
        return displayImage;
    platform::FrameSize shown = platform::shrunkToFit(frameWidth, frameHeight, width, height);
    if (m_slideStage) {
        const Rect frame = FrameRect(*m_slideStage, frameWidth, frameHeight);
        // An empty on-stage rectangle keeps the box-fitted size.
        if (!frame.isEmpty())
            shown = {frame.width(), frame.height()};
    }
    PrepareDisplay(shown.width, shown.height);
    return displayImage;
}

Rect CAssetVideo::FrameRect(const VideoStage& stage, int videoWidth, int videoHeight)
{
    const Rect place = stage.VideoPlace();
    const platform::FrameSize fit = platform::shrunkToFit(videoWidth, videoHeight, place.width(), place.height());
    // Centres the fitted frame in its place: a place 800 wide from x 0 with a fit 600 wide gives
    // left 0 + 400 - 300 = 100.
    const int left = place.left + place.width() / 2 - fit.width / 2;
    const int top = place.top + place.height() / 2 - fit.height / 2;
    return stage.DevicePixels(Rect{left, top, left + fit.width, top + fit.height});
}

void CAssetVideo::CopyKindFields(const CAssetBase& source)
{
    // The source is taken to be a video.
    const auto& video = static_cast<const CAssetVideo&>(source);
    frameWidth = video.frameWidth;
    frameHeight = video.frameHeight;
}
