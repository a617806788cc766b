#pragma once

#include <string>

#include "platform/Result.h"

class CAssetBase;

// Files the save-and-share dialog writes for a working list's items. None of them ever
// replaces a file: a name that is taken (the user's original above all, when the export goes
// into its folder) makes the next unique name ("IMG.jpg", "IMG_2.jpg", ...).
namespace output {

// The name an item's file is exported under: the last component of its path, cleaned as names
// from outside are (no folder, control character or leading dot), "picture" / "video" when
// nothing is left; asJpeg gives it the ".jpg" extension its JPEG data calls for.
std::string exportFileName(const CAssetBase& item, bool asJpeg);

// The picture rendered with its edits, fitted into maxWidth x maxHeight keeping its
// proportions, saved as JPEG into the folder under exportFileName. Works on a copy of the item,
// so it may run on a worker thread while the list stays with its owner. Returns the path
// written.
platform::Result<std::string> exportPictureAsJpeg(const CAssetBase& item, int maxWidth, int maxHeight,
                                                  const std::string& folder);

// The item's file copied into the folder under its own (cleaned) name. Returns the path written.
platform::Result<std::string> exportFileCopy(const CAssetBase& item, const std::string& folder);

// Makes the folder (and those above it) when it is missing; false when it cannot be had.
bool ensureFolder(const std::string& folder);

}  // namespace output
