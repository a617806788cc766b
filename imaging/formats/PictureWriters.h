#pragma once

#include <cstdint>
#include <vector>

#include "platform/Result.h"

namespace imaging {

// Encoders of our own for 0x00RRGGBB pixels, row 0 written as the picture's top row.

// An uncompressed 24-bit bottom-up Windows bitmap, which our own bitmap reader reads back.
std::vector<uint8_t> encodeBmp24(const uint32_t* pixels, int width, int height);

// An icon of one 32-bit image; the picture must be at most 256 x 256 (the caller fits it).
platform::Result<std::vector<uint8_t>> encodeIco(const uint32_t* pixels, int width, int height);
constexpr int kMaxIconSide = 256;

// A GIF through giflib: the picture's own colours when it has at most 256, otherwise a
// palette of 256 chosen from them.
platform::Result<std::vector<uint8_t>> encodeGif(const uint32_t* pixels, int width, int height);

}  // namespace imaging
