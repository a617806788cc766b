#include "shell/Wallpaper.h"

#include <string>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Services.h"

namespace shell {

void setWallpaperOrTell(QWidget* owner, CAssetBase& item)
{
    if (!g_dirTree || item.GetType() != CAssetBase::kTypeImage)
        return;
    if (g_dirTree->SetAsWallpaper(item))
        return;
    const std::string file = g_dirTree->WallpaperPath();
    const std::string text = platform::isRegularFile(file)
                                 ? "The desktop did not take the picture as its wallpaper.\nThe picture is saved as " +
                                       file + "."
                                 : std::string("The picture could not be saved for the wallpaper.");
    platform::Services::messageBox().show(owner, text, constants::kTitleMain, platform::Buttons::Ok,
                                          platform::Icon::Warning);
}

}  // namespace shell
