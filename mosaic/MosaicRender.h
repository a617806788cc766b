#pragma once

#include <functional>

#include "imaging/Img32.h"
#include "mosaic/MosaicPlan.h"

class CAssetBase;
class CMainAssetDB;

namespace platform {
class RandomService;
}

namespace mosaic {

enum class MosaicOutcome {
    Done,
    Cancelled,
    TooFewPictures,  // the collection holds fewer than two pictures
    NoPictureFound,  // no picture other than the target to take a tile's place
    NoTarget,        // the target picture cannot be read
};

// Told between steps how many tiles are drawn out of how many; returning false cancels.
// Called on the caller's thread, so a window may pump its events there.
using MosaicProgress = std::function<bool(int drawn, int total)>;

// The windowless mosaic: draws the photo mosaic of the target picture from the collection's
// pictures into the picture, for printing and saving.
//
//   Img32 poster;
//   MosaicOptions o;                       // canvas size, tile size, noise, crop, background
//   o.canvasWidth = 2400; o.canvasHeight = 1800; o.tileSize = 24;
//   o.randomOrder = false;                 // nothing arrives: order plays no part
//   o.background = 0xC0C0C0;
//   MosaicOutcome r = drawMosaic(*g_mainDB, item, o, poster, [&](int drawn, int total) {
//       showProgress(drawn, total); pump.pumpOnce(); return !cancelled; });
//
// The picture is made at the canvas size and filled with the background (unless it has that size
// already: see drawPlan), and every tile is drawn at its square, clipped to the canvas; row 0 is
// the top row (SaveAs writes it upright). The options are validated first (tile size at least
// 1, noise 0 to 255). The target item itself never becomes a tile. Matching and drawing run on
// all cores; progress is reported after each batch of tiles. The random source (the
// process-wide one when null) jitters the tiles' colours. On any outcome but Done the picture
// holds what was drawn so far (or nothing).
MosaicOutcome drawMosaic(const CMainAssetDB& db, const CAssetBase& target, const MosaicOptions& options,
                         Img32& picture, const MosaicProgress& progress = {},
                         platform::RandomService* random = nullptr);

// The tiles of a worked-out plan drawn into the picture, as drawMosaic does. A picture of the
// canvas's size already is a caller's page (a printed page's own pixels): only the tiles are
// drawn into it, and the rest of it (the strips at its right and bottom edges that no whole tile
// covers, tiles without a picture) keeps its pixels. Any other picture is made at the canvas
// size and filled with the background first.
MosaicOutcome drawPlan(const CMainAssetDB& db, const MosaicPlan& plan, Img32& picture,
                       const MosaicProgress& progress = {});

// Pictures (items of type picture) in the collection.
int countPictures(const CMainAssetDB& db);

}  // namespace mosaic
