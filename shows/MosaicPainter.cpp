/*
 * Draws a mosaic without a window: the shell request becomes MosaicOptions, drawMosaic runs over
 * the global collection, and its outcome maps one to one onto shell::MosaicDrawn.
 */
#include "shows/MosaicPainter.h"

#include "collection/CMainAssetDB.h"
#include "shows/MosaicRender.h"

namespace shows {

shell::MosaicDrawn paintMosaic(const shell::MosaicRequest& request)
{
    // Without the global collection there are no tile pictures to draw with.
    if (!g_mainDB)
        return shell::MosaicDrawn::NoCollection;
    if (!request.target || !request.picture)
        return shell::MosaicDrawn::NoTarget;
    MosaicOptions options;
    options.canvasWidth = request.canvasWidth;
    options.canvasHeight = request.canvasHeight;
    options.tileSize = request.tileSize;
    options.noise = request.noise;
    options.randomOrder = false;
    options.background = request.background;
    switch (drawMosaic(*g_mainDB, *request.target, options.validated(), *request.picture, request.progress)) {
    case MosaicOutcome::Done: return shell::MosaicDrawn::Done;
    case MosaicOutcome::Cancelled: return shell::MosaicDrawn::Cancelled;
    case MosaicOutcome::TooFewPictures: return shell::MosaicDrawn::TooFewPictures;
    case MosaicOutcome::NoPictureFound: return shell::MosaicDrawn::NoPictureFound;
    case MosaicOutcome::NoTarget: return shell::MosaicDrawn::NoTarget;
    }
    // Reached only by an outcome value outside the listed cases, which is reported as NoTarget.
    return shell::MosaicDrawn::NoTarget;
}

}  // namespace shows
