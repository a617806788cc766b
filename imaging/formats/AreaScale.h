#pragma once

#include "imaging/formats/PictureFormat.h"

namespace imaging {

// Resamples the whole source over the whole target, each target pixel the area-weighted mean
// of the source pixels it covers (exact coverage in both directions, so it also serves to
// enlarge and to change the aspect). The fourth byte of the result is 0.
void scaleByArea(const PixelView& source, const PixelView& target);

}  // namespace imaging
