// The folder-and-settings object's wallpaper operation: it needs item rendering, which the
// rest of the object does not.

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "platform/Services.h"

bool CDirTree::SetAsWallpaper(CAssetBase& item)
{
    return SaveWallpaperPicture(item) && platform::Services::shell().setWallpaper(WallpaperPath());
}

bool CDirTree::SaveWallpaperPicture(CAssetBase& item)
{
    if (item.GetType() != CAssetBase::kTypeImage)
        return false;
    return item.SaveRenderedJpeg(item.editedWidth, item.editedHeight, WallpaperPath(), Img32::kFormatBmp);
}

std::string CDirTree::WallpaperPath() const
{
    return assetRoot + "/" + specialFolders[kExportFolder] + "/wallpaper.bmp";
}
