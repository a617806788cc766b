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
// minWidth x minHeight (0 x 0: full size). A picture past what its file may be held whole at
// (wholePictureAllowance) is refused. Every pixel of the allocated buffer is written.
platform::Status decodePicture(std::span<const uint8_t> bytes, int minWidth, int minHeight,
                               const PixelAllocator& allocate);

// For a picture of its own size, the least size a decoding may shrink it to (0 x 0: none).
using ShrinkLimit = std::function<PixelSize(int width, int height)>;

// Decodes at the smallest of the scales 1, 1/2, 1/4 and 1/8 that still covers what the limit
// asks for the picture's own size: a JPEG by the DCT while it decodes, any other format reduced
// by area as its rows are read (a metafile is drawn at the size). Where that scale leaves more
// than twice the pixels the limit asks, the rows are reduced by area to the limit itself, and
// never to more than the file's bytes allow (reducedPictureAllowance): a small file that claims
// a huge picture comes out small. ownSize receives the picture's own size. Every pixel of the
// allocated buffer is written.
platform::Status decodePictureShrunk(std::span<const uint8_t> bytes, const ShrinkLimit& limit,
                                     const PixelAllocator& allocate, PixelSize* ownSize);

// The picture stretched over the whole target: a metafile drawn at that size, a JPEG decoded
// shrunk by the DCT where it can and then reduced by area, anything else reduced by area.
platform::Status renderPicture(std::span<const uint8_t> bytes, const PixelView& target);

}  // namespace imaging
