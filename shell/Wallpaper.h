#pragma once

class CAssetBase;
class QWidget;

namespace shell {

// Sets a picture item as the desktop's wallpaper (CDirTree::SetAsWallpaper) and tells the
// user when that did not work: a desktop without a way to set one still has the picture
// saved, and the message says where. Videos and other items are left alone, as before.
void setWallpaperOrTell(QWidget* owner, CAssetBase& item);

// What the user is told where the desktop could not be given the picture (no portal, not a
// desktop whose setting can be written, or the user declined), followed by the file's path.
inline constexpr char kNotTold[] = "This desktop could not be told to show the picture as its wallpaper.\n"
                                   "The picture is saved as ";

}  // namespace shell
