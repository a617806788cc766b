#include "mosaic/PictureLoad.h"

#include <algorithm>
#include <memory>

#include "collection/CAssetImage.h"
#include "imaging/CImageLoad.h"
#include "imaging/BoxResample.h"

namespace mosaic {

namespace {

// The size brought within the limit, keeping the aspect.
platform::Rect within(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= maxWidth && height <= maxHeight)
        return {0, 0, width, height};
    return FitRectKeepAspect(platform::Rect{0, 0, std::max(1, maxWidth), std::max(1, maxHeight)}, width, height);
}

Img32 shrunkWithin(Img32&& picture, int maxWidth, int maxHeight)
{
    const platform::Rect size = within(picture.width(), picture.height(), maxWidth, maxHeight);
    if (size.width() == picture.width() && size.height() == picture.height())
        return std::move(picture);
    // The table's boxes, taken without the table: sixteen bytes a pixel of the picture would be
    // four times what the picture itself holds.
    Img32 smaller;
    if (smaller.Create(size.width(), size.height()))
        imaging::resampleBoxes(picture, smaller, platform::Rect{0, 0, size.width(), size.height()});
    picture.Free();
    return smaller;
}

}  // namespace

Img32 loadPictureWithin(const CAssetBase& item, int maxWidth, int maxHeight)
{
    if (item.GetType() != CAssetBase::kTypeImage)
        return {};
    auto copy = CAssetBase::CopyByKind(item);
    auto* picture = static_cast<CAssetImage*>(copy.get());
    if (picture->edits.empty()) {
        CImageLoad loader;
        if (!loader.Load(picture->path) || loader.width <= 0 || loader.height <= 0)
            return {};
        const platform::Rect size = within(loader.width, loader.height, maxWidth, maxHeight);
        Img32 fresh;
        if (!fresh.Create(size.width(), size.height()))
            return {};
        if (loader.RenderPixels({fresh.pixels(), fresh.width(), fresh.height()}) != CImageLoad::kRenderOk) {
            fresh.Free();
            return {};
        }
        return fresh;
    }
    // A picture whose edits only turn or mirror it (a camera's turn) is decoded fitted, the turn
    // taken into the boxes; other edits need the whole picture.
    if (!picture->LoadForDisplay(std::max(1, maxWidth), std::max(1, maxHeight)))
        return {};
    Img32 edited = picture->EditedPicture();
    picture->FreeFull();
    if (!edited.hasPixels())
        return {};
    return shrunkWithin(std::move(edited), maxWidth, maxHeight);
}

}  // namespace mosaic
