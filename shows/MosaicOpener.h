#pragma once

#include "shell/ScreenOpeners.h"

namespace shows {

// The mosaic's caller's-picture mode for dialogs that cannot reach the mosaic screen directly:
// runs CEffectDlg over the request and returns its result (1 drawn, 2 cancelled or not drawn).
// Each program that prints or saves mosaics sets shell::screenOpeners().mosaicPicture to it.
int RunMosaicIntoPicture(const shell::MosaicPictureRequest& request);

}  // namespace shows
