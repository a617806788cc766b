#pragma once

#include "shell/ScreenOpeners.h"

namespace shows {

// The windowless mosaic as the table of shell/ScreenOpeners.h offers it to the dialogs of
// output/: drawMosaic over the process-wide collection, tiles in plain order (nothing arrives
// on screen, so order plays no part).
shell::MosaicDrawn paintMosaic(const shell::MosaicRequest& request);

}  // namespace shows
