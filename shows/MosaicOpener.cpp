/*
 * Runs a Main-variant CEffectDlg modally over the caller's picture, passing on the request's
 * canvas size, target, tile size, crop and flags; a request with no picture or with a canvas side
 * of zero or less is cancelled before any dialog opens.
 */
#include "shows/MosaicOpener.h"

#include "collection/CAssetBase.h"
#include "shows/CEffectDlg.h"

namespace shows {

int RunMosaicIntoPicture(const shell::MosaicPictureRequest& request)
{
    if (!request.picture || request.canvasWidth <= 0 || request.canvasHeight <= 0)
        return CEffectDlg::kResultCancel;
    CEffectDlg dialog(request.owner, CEffectDlg::Variant::Main);
    dialog.SetCallerPicture(request.picture);
    dialog.SetCanvasSize(request.canvasWidth, request.canvasHeight);
    dialog.SetTargetPicture(request.target);
    if (request.targetPicture)
        dialog.SetTargetImage(*request.targetPicture);
    dialog.SetTileSize(request.tileSize);
    dialog.SetCropRect(request.crop);
    dialog.SetTargetAreaOnly(request.targetAreaOnly);
    dialog.SetWarnFewPictures(request.warnFewPictures);
    const int result = dialog.exec();
    // An OK whose picture still holds no pixels is reported as cancelled.
    return result == CEffectDlg::kResultOk && request.picture->hasPixels() ? CEffectDlg::kResultOk
                                                                             : CEffectDlg::kResultCancel;
}

}  // namespace shows
