#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/formats/PictureFormat.h"
#include "imaging/formats/PictureSource.h"
#include "platform/Result.h"

class QSize;

namespace imaging {

// BMP, TIFF and ICO (and the PNGs libpng does not stream) through Qt's image readers, reading
// the source as they go. Only the format the bytes announce is tried; its size is checked before
// the reader allocates, and the picture Qt builds whole (in the reader's own form: a bit a pixel
// for a fax scan) is weighed by the sink beside what it keeps. Qt's own allocation limit is
// raised to our pixel budget, no further. Of an icon the largest picture is taken; of an
// animation the first frame; transparent pixels come out as if drawn over black. The picture Qt
// decodes goes into the sink row by row (converted in bands where Qt's form is not ours), so
// no second whole copy of it is made beyond what the sink keeps.
platform::Result<QSize> readQtPictureSize(const PictureSource& source, PictureFormat format);
platform::Status decodeWithQt(const PictureSource& source, PictureFormat format, RowSink& sink);

// Encodes through Qt's writer for the named format ("png", "tiff").
platform::Result<std::vector<uint8_t>> encodeWithQt(const uint32_t* pixels, int width, int height,
                                                    const char* format);

}  // namespace imaging
