#pragma once

class CAssetBase;
class QWidget;

namespace shell {

// Sets a picture item as the desktop's wallpaper (CDirTree::SetAsWallpaper) and tells the
// user when that did not work: a desktop without a way to set one still has the picture
// saved, and the message says where. Videos and other items are left alone, as before.
void setWallpaperOrTell(QWidget* owner, CAssetBase& item);

}  // namespace shell
