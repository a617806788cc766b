#pragma once

#include <cstdint>
#include <span>

#include "imaging/formats/PictureFormat.h"
#include "imaging/formats/PictureSource.h"
#include "platform/Result.h"

namespace imaging {

// The picture's size from its header, without decoding.
platform::Result<PixelSize> readPngSize(const PictureSource& source);

enum class PngDecode {
    Done,
    // The header promises nothing this decoder streams (an interlaced picture, whose rows
    // only come whole once every pass is read): nothing was delivered, another reader may try.
    NotStreamed,
    Failed,
};

// A non-interlaced PNG through libpng, delivered to the sink row by row as it is read and
// inflated: one row is held, however large the picture. Every kind comes out as 0x00RRGGBB: palettes and grey
// widened, 16-bit channels rounded to 8, and the alpha channel dropped with the colours left as
// they are (as Qt's reader gives them once its alpha is dropped). libpng's jumps are fenced
// inside one function.
PngDecode decodePng(const PictureSource& source, RowSink& sink);

// Whether every chunk's length fits in what the file holds after the chunk's header: those
// before the pixels, or all of them. The readers take the room a chunk claims before they read
// it, and a few hundred bytes may claim 2 GB. (A file whose last chunk lacks its check passes.)
enum class PngChunks { BeforePixels, All };
bool pngChunksWithinFile(const PictureSource& source, PngChunks which);

}  // namespace imaging
