#pragma once

#include <cstdint>
#include <span>

#include "imaging/formats/PictureFormat.h"
#include "imaging/formats/PictureSource.h"
#include "platform/Result.h"

namespace imaging {

// The picture's size: its logical screen, or the first image's extent where the screen claims
// none.
platform::Result<PixelSize> readGifSize(const PictureSource& bytes);

// The first image of a GIF through giflib, delivered to the sink row by row as it is read: only
// a few lines are held, however large the picture claims to be (an interlaced image is read by
// one reader per pass, each a line behind the rows it gives). The picture is the logical screen
// filled with the background colour, or with the transparent colour where the image has one, and
// the image drawn at its place; transparent pixels keep their palette colour, as Qt's reader
// gives them once its alpha is dropped. Data that ends before the image is whole (an early end
// code, damaged data, a file cut short) shows what was read and leaves the rest of the image in
// the background, from the line it ends in.
platform::Status decodeGif(const PictureSource& bytes, RowSink& sink);

}  // namespace imaging
