#pragma once

#include <cstdint>
#include <span>

#include "imaging/formats/Orientation.h"
#include "imaging/formats/PictureFormat.h"
#include "imaging/formats/PictureSource.h"
#include "platform/Result.h"

namespace imaging {

// Metafiles, which are drawn from their records held whole, are read up to this size.
constexpr uint64_t kMaxMetafileBytes = uint64_t(64) << 20;

struct PictureInfo {
    PictureFormat format = PictureFormat::Unknown;
    int width = 0;
    int height = 0;
};

// Every decode reads its source as it goes and holds no more than its file may be held at: the
// picture it delivers and whatever its library keeps of the whole picture beside it
// (decodeMemoryAllowance). Every pixel of an allocated buffer is written.

// The format (from the first bytes) and the size (from the header), without decoding.
platform::Result<PictureInfo> probePicture(const PictureSource& source);

// Decodes at the picture's own size; a JPEG shrinks while decoding as far as it still covers
// minWidth x minHeight (0 x 0: full size). A picture past what its file may be held whole at
// (wholePictureAllowance) is refused.
platform::Status decodePicture(const PictureSource& source, int minWidth, int minHeight, const PixelAllocator& allocate);

// For a picture of its own size, the least size a decoding may shrink it to (0 x 0: none).
using ShrinkLimit = std::function<PixelSize(int width, int height)>;

// Decodes at the smallest of the scales 1, 1/2, 1/4 and 1/8 that still covers what the limit
// asks for the picture's own size: a JPEG by the DCT while it decodes, any other format reduced
// by area as its rows are read (a metafile is drawn at the size). Where that scale leaves more
// than twice the pixels the limit asks, the rows are reduced by area to the limit itself, and
// never to more than the file's bytes allow (reducedPictureAllowance): a small file that claims
// a huge picture comes out small. ownSize receives the picture's own size.
platform::Status decodePictureShrunk(const PictureSource& source, const ShrinkLimit& limit,
                                     const PixelAllocator& allocate, PixelSize* ownSize);

// A picture fitted into a box as a collection picture's display image shows it.
struct FitRequest {
    int boxWidth = 0;
    int boxHeight = 0;
    // The quarter turns and mirrors its edits apply to it afterwards.
    Orientation turn;
};

// The picture resampled into the rectangle that fits it, turned, into the box, by the boxes of
// resampleBoxes (centred a quarter pixel in, the last half box dropped) taken in the turned
// picture: delivered unturned, it gives once turned what resampling the whole turned picture
// gives, from rows resampled as they are read. A JPEG decodes by the DCT at a scale that still
// leaves twice the fitted size. The picture comes no larger than its file allows
// (reducedPictureAllowance: then smaller than the fit, the same boxes taken for that size), and
// at its own size where the fit does not shrink it (a metafile drawn at the fitted size).
// ownSize receives the picture's own size, unturned.
platform::Status decodePictureFitted(const PictureSource& source, const FitRequest& request,
                                     const PixelAllocator& allocate, PixelSize* ownSize);

// The picture stretched over the whole target: a metafile drawn at that size, a JPEG decoded
// shrunk by the DCT where it can and then reduced by area, anything else reduced by area.
platform::Status renderPicture(const PictureSource& source, const PixelView& target);

}  // namespace imaging
