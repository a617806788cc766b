// The folder-and-settings object's wallpaper operation: it needs item rendering, which the
// rest of the object does not.

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "platform/Services.h"

bool CDirTree::SetAsWallpaper(CAssetBase& item)
{
    if (item.GetType() != CAssetBase::kTypeImage)
        return false;
    const std::string file = WallpaperPath();
    if (!item.SaveRenderedJpeg(item.editedWidth, item.editedHeight, file, Img32::kFormatBmp))
        return false;
    return platform::Services::shell().setWallpaper(file);
}

std::string CDirTree::WallpaperPath() const
{
    return assetRoot + "/" + specialFolders[kExportFolder] + "/wallpaper.bmp";
}
