#pragma once

#include "imaging/Img32.h"

class CAssetBase;

namespace mosaic {

// A collection picture rendered with its edits, row 0 its top row, at most maxWidth x
// maxHeight (keeping its aspect; never enlarged). A picture without edits is decoded straight
// at that size (a JPEG shrinks while it decodes); edits work on the picture at its own size and
// the result is shrunk by area. An empty image for other kinds and files that cannot be read.
Img32 loadPictureWithin(const CAssetBase& item, int maxWidth, int maxHeight);

}  // namespace mosaic
