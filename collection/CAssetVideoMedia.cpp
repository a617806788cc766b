// A video item's pictures: its first frame, grabbed through the media layer, and the display
// image that shows it inside a film strip.

#include <algorithm>

#include "collection/CAssetVideo.h"
#include "collection/CDirTree.h"
#include "collection/SoundPicture.h"
#include "imaging/BoxResample.h"
#include "platform/media/SoundOnly.h"
#include "platform/media/VideoReader.h"

using platform::Rect;

namespace {

// The film strip's picture in the system folder.
constexpr char kFilmStripFile[] = "/filmstrip.bmp";

// The film strip, loaded at width x (the smaller side), fitted into the display and stretched
// there. Without the folder-and-settings object or the picture the display stays black.
void drawFilmStrip(Img32& display)
{
    if (!g_dirTree)
        return;
    const int width = display.width();
    Img32 strip;
    if (!strip.LoadScaled(g_dirTree->systemFolder + kFilmStripFile, width, std::min(width, display.height())))
        return;
    display.StretchInto(FitRectKeepAspect(Rect{0, 0, width, display.height()}, strip.width(), strip.height()), strip);
    strip.Free();
}

// The picture area-averaged into the display's centred aspect-fit rectangle.
void resampleInto(Img32& display, const Img32& picture)
{
    imaging::resampleBoxes(picture, display,
                           FitRectKeepAspect(Rect{0, 0, display.width(), display.height()}, picture.width(),
                                             picture.height()));
}

}  // namespace

bool CAssetVideo::LoadFull()
{
    fullImage().Free();
    auto reader = platform::VideoReader::open(path);
    if (!reader) {
        // A sound without pictures (a WAV) shows a loudspeaker in its film strip.
        if (!platform::isSoundOnly(path) || !soundpicture::draw(fullImage()))
            return false;
        frameWidth = editedWidth = fullImage().width();
        frameHeight = editedHeight = fullImage().height();
        return true;
    }
    // A frame that cannot be grabbed is a failure: an empty picture would stand for the video.
    platform::VideoFrame565 frame;
    const platform::Result<bool> grabbed = (*reader)->next(frame);
    if (!grabbed || !grabbed.value() || frame.empty())
        return false;
    Img32 picture;
    if (!picture.Create(frame.width, frame.height))
        return false;
    for (int r = 0; r < frame.height; ++r) {
        const uint16_t* in = frame.row(r);
        uint32_t* out = picture.row(r);
        for (int x = 0; x < frame.width; ++x)
            out[x] = unpack565(in[x]);
    }
    fullImage() = std::move(picture);
    frameWidth = editedWidth = frame.width;
    frameHeight = editedHeight = frame.height;
    return true;
}

void CAssetVideo::RenderFrom(int width, int height, const Img32& source)
{
    if (width <= 0 || height <= 0 || !displayImage.Create(width, height))
        return;
    if (!plainFrame)
        drawFilmStrip(displayImage);
    if (!source.hasPixels() || source.width() <= 0 || source.height() <= 0)
        return;
    // The whole frame, whatever its shape: a phone's upright video stands upright and whole in
    // its strip, as it plays, not cut to a band of a quarter of its height.
    if (width < source.width() && height < source.height())
        resampleInto(displayImage, source);
    else
        displayImage.StretchFit(source);
}
