#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Img32.h"
#include "platform/Geometry.h"

class CAssetBase;
class CMainAssetDB;

namespace platform {
class RandomService;
}

namespace mosaic {

class ColourMatcher;

// What a photo mosaic is made of, whoever draws it.
struct MosaicOptions {
    // The smallest tile a user may ask for (the settings dialog, a show's settings, the save
    // dialog). The print dialog's poster preview draws its tiles smaller, at a sixteenth of the
    // printed size, so the mosaic itself only needs a tile of at least one pixel.
    static constexpr int kMinTypedTileSize = 10;
    static constexpr int kMinTileSize = 1;
    static constexpr int kMaxNoise = 255;
    static constexpr int kMaxFrames = 1000;

    int canvasWidth = 1280;
    int canvasHeight = 1024;
    int tileSize = 32;
    int frameCount = 16;  // frames of a tile's arrival on screen
    int noise = 40;       // each channel of a tile's colour moves by up to half this either way
    bool randomOrder = true;
    // Only tiles whose top-left corner lies inside the target rectangle are placed.
    bool targetAreaOnly = true;
    // When not empty, this part of the target (canvas coordinates) is stretched over the canvas.
    platform::Rect cropRect;
    // What shows where no tile is placed (0x00RRGGBB).
    uint32_t background = 0;

    // Tile size at least 1, frames at least 1, noise 0 to 255, the canvas at least 1 x 1.
    MosaicOptions validated() const;
};

// One tile: its square on the canvas (which the canvas may cut off), the target's average colour
// under it, that colour jittered, and the database index of the picture that takes its place
// (-1 for none).
struct MosaicTile {
    int index = 0;  // tile number: column index mod tiles-per-row, row index / tiles-per-row
    platform::Rect square;
    uint32_t average = 0;
    uint32_t jittered = 0;
    int match = -1;
};

// A mosaic worked out but not drawn: the tiles in the order they arrive, each with the colour of
// the target under it.
class MosaicPlan {
public:
    // Tiles per row and the tile count (integer division of the areas, so a last partial row
    // may hold tiles that the canvas cuts off).
    static int tilesPerRow(const MosaicOptions& o) { return o.canvasWidth / o.tileSize; }
    static int tileCount(const MosaicOptions& o);
    static platform::Rect tileSquare(const MosaicOptions& o, int tile);

    // The order tiles arrive in: ascending, only those inside the target rectangle when asked
    // (and it is not empty), then with random order 50,000 swaps of two positions each chosen
    // as random mod the length.
    static std::vector<int32_t> ShuffleTiles(const MosaicOptions& o, const platform::Rect& targetRect,
                                             platform::RandomService& random);

    // The mean of each channel over the part of the square inside the picture; white when none.
    static uint32_t averageColour(const Img32& picture, const platform::Rect& square);
    // Each channel, red first, moved by (random mod noise) - noise / 2 and kept in 0..255;
    // unchanged for a noise of 0.
    static uint32_t jitter(uint32_t colour, int noise, platform::RandomService& random);

    // Renders the target fitted into the canvas (black around it), applies the crop, and works
    // out every tile: order and jitter from the random source on this thread, averages and
    // matches on all cores. False when the target cannot be rendered.
    bool Make(const CAssetBase& target, const MosaicOptions& options, const ColourMatcher& matcher,
              platform::RandomService& random);
    // The same over a target picture (row 0 its top row) that stands for the canvas: at the
    // canvas's size, or smaller, when each tile's colour is the average of its part of the target
    // (a printed page's mosaic is made over a target far smaller than the page). The target is
    // not kept.
    void MakeFrom(Img32&& target, const platform::Rect& targetRect, const MosaicOptions& options,
                  const ColourMatcher& matcher, platform::RandomService& random);

    const MosaicOptions& options() const { return m_options; }
    const platform::Rect& targetRect() const { return m_targetRect; }
    const std::vector<MosaicTile>& tiles() const { return m_tiles; }

    MosaicPlan() = default;
    MosaicPlan(const MosaicPlan&) = delete;
    MosaicPlan& operator=(const MosaicPlan&) = delete;
    MosaicPlan(MosaicPlan&&) = default;
    MosaicPlan& operator=(MosaicPlan&&) = default;

private:
    MosaicOptions m_options;
    platform::Rect m_targetRect;
    std::vector<MosaicTile> m_tiles;
};

// The target of a mosaic: the item's picture fitted into the canvas keeping its aspect, on black,
// row 0 at the top. The fitted rectangle is returned through fitted. Empty when the picture
// cannot be read.
Img32 renderTarget(const CAssetBase& target, int canvasWidth, int canvasHeight, platform::Rect* fitted);

}  // namespace mosaic
