#pragma once

#include <cstdint>

namespace platform {

// The limits on any picture the programs hold, checked before anything of its size is
// allocated: decoded files, video frames, thumbnails and the sizes records claim.
//
// The largest side, in pixels.
constexpr int kMaxPictureSide = 32767;
// The pixel budget: the most pixels one picture may have (256 megapixels, 1 GiB as 32-bit
// pixels). Uses that hold many pictures at once take a fraction of it.
constexpr int64_t kPictureBudget = int64_t(1) << 28;

}  // namespace platform
