#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/formats/PictureFormat.h"
#include "platform/Result.h"

class QSize;

namespace imaging {

// BMP, TIFF and ICO (and the PNGs libpng does not stream) through Qt's image readers. Only the
// format the bytes announce is tried; its size is checked before the reader allocates (against
// the pixel budget and what the file may be held whole at: Qt always holds the whole picture),
// and Qt's own allocation limit is raised to our pixel budget, no further. Of an icon the largest picture is taken; of an
// animation the first frame; transparent pixels come out as if drawn over black. The picture Qt
// decodes goes into the sink row by row (converted in bands where Qt's form is not ours), so
// no second whole copy of it is made beyond what the sink keeps.
platform::Result<QSize> readQtPictureSize(std::span<const uint8_t> bytes, PictureFormat format);
platform::Status decodeWithQt(std::span<const uint8_t> bytes, PictureFormat format, RowSink& sink);

// Encodes through Qt's writer for the named format ("png", "tiff").
platform::Result<std::vector<uint8_t>> encodeWithQt(const uint32_t* pixels, int width, int height,
                                                    const char* format);

}  // namespace imaging
