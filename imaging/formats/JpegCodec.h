#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/formats/PictureFormat.h"
#include "imaging/formats/PictureSource.h"
#include "platform/Result.h"

namespace imaging {

struct JpegSize {
    int width = 0;
    int height = 0;
};

// The picture's size from its header, without decoding.
platform::Result<JpegSize> readJpegSize(const PictureSource& source);

// The DCT scaling denominator (1, 2, 4 or 8) that shrinks a width x height picture most while
// it still covers minWidth x minHeight; 1 when no minimum is given.
int jpegScaleDenominator(int width, int height, int minWidth, int minHeight);

// Decodes a JPEG through libjpeg-turbo, shrunk by the DCT as far as minWidth x minHeight allow
// (0 x 0: full size), into the sink row by row, reading the source as it goes. Grey, colour and
// CMYK pictures all come out as 0x00RRGGBB. The sink weighs the coefficients a file of several
// scans holds whole before the library takes them, and the library is held to them.
platform::Status decodeJpeg(const PictureSource& source, int minWidth, int minHeight, RowSink& sink);

// Encodes 0x00RRGGBB pixels (row 0 on top) as a baseline JPEG with the library's default quality.
platform::Result<std::vector<uint8_t>> encodeJpeg(const uint32_t* pixels, int width, int height);

}  // namespace imaging
