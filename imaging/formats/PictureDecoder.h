#pragma once

#include <cstdint>
#include <span>

#include "imaging/formats/PictureFormat.h"
#include "platform/Result.h"

namespace imaging {

// Picture files larger than this are not read into memory at all.
constexpr uint64_t kMaxPictureFileBytes = uint64_t(512) << 20;

struct PictureInfo {
    PictureFormat format = PictureFormat::Unknown;
    int width = 0;
    int height = 0;
};

// The format (from the first bytes) and the size (from the header), without decoding.
platform::Result<PictureInfo> probePicture(std::span<const uint8_t> bytes);

// Decodes at the picture's own size; a JPEG shrinks while decoding as far as it still covers
// minWidth x minHeight (0 x 0: full size).
platform::Status decodePicture(std::span<const uint8_t> bytes, int minWidth, int minHeight,
                               const PixelAllocator& allocate);

// The picture stretched over the whole target: a metafile drawn at that size, a JPEG decoded
// shrunk by the DCT where it can and then reduced by area, anything else reduced by area.
platform::Status renderPicture(std::span<const uint8_t> bytes, const PixelView& target);

}  // namespace imaging
