#include "shell/Wallpaper.h"

#include <string>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/Services.h"

namespace shell {

void setWallpaperOrTell(QWidget* owner, CAssetBase& item)
{
    if (!g_dirTree || item.GetType() != CAssetBase::kTypeImage)
        return;
    // The two halves of CDirTree::SetAsWallpaper, so that the message can tell them apart: a
    // wallpaper file from an earlier time says nothing about this picture.
    std::string text;
    const std::string file = g_dirTree->WallpaperPath();
    if (!g_dirTree->SaveWallpaperPicture(item))
        text = "The picture could not be saved for the wallpaper.";
    else if (!platform::Services::shell().setWallpaper(file))
        text = kNotTold + file + ".";
    else
        return;
    platform::Services::messageBox().show(owner, text, constants::kTitleMain, platform::Buttons::Ok,
                                          platform::Icon::Warning);
}

}  // namespace shell
