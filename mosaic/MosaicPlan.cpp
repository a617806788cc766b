/*
 * Works out a photo mosaic without drawing it. Make renders the target item fitted onto a
 * canvas-sized picture. MakeFrom then stretches the crop over it when one is set, orders the
 * tiles, averages the target under each tile, jitters those averages and asks the ColourMatcher
 * for each tile's picture. Averaging and matching are split into chunks over parallelFor. Ordering
 * and jitter draw from the random source on the calling thread, so a given random sequence gives
 * the same plan whatever the thread count.
 */
#include "mosaic/MosaicPlan.h"

#include <algorithm>
#include <utility>

#include "collection/CAssetBase.h"
#include "platform/Parallel.h"
#include "platform/Services.h"
#include "mosaic/ColourMatcher.h"
#include "mosaic/PictureLoad.h"

using platform::Rect;

namespace mosaic {

namespace {

// The swap count is fixed rather than scaled to the tile count, so a plan of 100 tiles still gets
// 50,000 swaps.
constexpr int kShuffleSwaps = 50000;
// Returned by averageColour when the square misses the picture entirely.
constexpr uint32_t kWhite = 0xFFFFFF;
// Tiles a thread takes at least: averaging or matching one costs a few microseconds.
constexpr int64_t kTilesPerChunk = 256;

// Extracts one 8-bit channel of 0x00RRGGBB: shift 16 gives red, 8 green, 0 blue.
int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// A rectangle of the canvas on a target of another size.
Rect onTarget(const Img32& target, const MosaicOptions& o, const Rect& r)
{
    // A target at the canvas size maps rectangles one to one, which skips the scaling below.
    if (target.width() == o.canvasWidth && target.height() == o.canvasHeight)
        return r;
    // Edges round down, so that the tiles' rectangles on the target meet without overlapping.
    auto x = [&](int v) { return int(int64_t(v) * target.width() / o.canvasWidth); };
    // The products are taken in 64 bits so that a large canvas coordinate times a large target
    // size cannot overflow int before the division.
    auto y = [&](int v) { return int(int64_t(v) * target.height() / o.canvasHeight); };
    const int left = x(r.left), top = y(r.top);
    // The max keeps each rectangle at least one pixel wide and tall, so a tile smaller than a
    // target pixel still averages one pixel: with a 1280 canvas and a 320 target, a tile from 32
    // to 33 maps to 8 and 8, then widens to 8..9.
    return {left, top, std::max(left + 1, x(r.right)), std::max(top + 1, y(r.bottom))};
}

}  // namespace

MosaicOptions MosaicOptions::validated() const
{
    // Works on a copy, so the caller's options stay as given; cropRect and background pass through
    // unchecked.
    MosaicOptions o = *this;
    o.canvasWidth = std::max(1, o.canvasWidth);
    o.canvasHeight = std::max(1, o.canvasHeight);
    o.tileSize = std::max(kMinTileSize, o.tileSize);
    o.frameCount = std::clamp(o.frameCount, 1, kMaxFrames);
    o.noise = std::clamp(o.noise, 0, kMaxNoise);
    return o;
}

int MosaicPlan::tileCount(const MosaicOptions& o)
{
    // Guards the division below against options that have not been validated.
    if (o.tileSize <= 0)
        return 0;
    // Example: a 1280 x 1024 canvas with 32-pixel tiles gives 1,310,720 / 1,024 = 1,280 tiles.
    const int64_t count = int64_t(o.canvasWidth) * o.canvasHeight / (int64_t(o.tileSize) * o.tileSize);
    return int(std::min<int64_t>(count, INT32_MAX));
}

Rect MosaicPlan::tileSquare(const MosaicOptions& o, int tile)
{
    // The max avoids a division by zero when the tile is wider than the canvas. Example: a 1280
    // canvas and 32-pixel tiles give 40 per row, so tile 41 is column 1, row 1, the square 32,32
    // to 64,64.
    const int perRow = std::max(1, tilesPerRow(o));
    const int left = (tile % perRow) * o.tileSize;
    const int top = (tile / perRow) * o.tileSize;
    return {left, top, left + o.tileSize, top + o.tileSize};
}

std::vector<int32_t> MosaicPlan::ShuffleTiles(const MosaicOptions& o, const Rect& targetRect,
                                              platform::RandomService& random)
{
    const int count = tileCount(o);
    std::vector<int32_t> order;
    order.reserve(size_t(count));
    // An empty target rectangle means no restriction, even when targetAreaOnly is set.
    const bool onlyTarget = o.targetAreaOnly && !targetRect.isEmpty();
    for (int i = 0; i < count; ++i) {
        const Rect square = tileSquare(o, i);
        // Only the top-left corner is tested, so a tile straddling the rectangle's right or bottom
        // edge is still placed.
        if (!onlyTarget || targetRect.contains({square.left, square.top}))
            order.push_back(i);
    }
    // With randomOrder off, the tiles stay ascending, row by row.
    if (o.randomOrder && !order.empty()) {
        const int length = int(order.size());
        for (int k = 0; k < kShuffleSwaps; ++k) {
            const int a = random.next() % length;
            const int b = random.next() % length;
            std::swap(order[size_t(a)], order[size_t(b)]);
        }
    }
    return order;
}

uint32_t MosaicPlan::averageColour(const Img32& picture, const Rect& square)
{
    // Clipping to the picture first keeps both loops inside its rows.
    const Rect r = square.intersected({0, 0, picture.width(), picture.height()});
    if (r.isEmpty() || !picture.hasPixels())
        return kWhite;
    uint64_t red = 0, green = 0, blue = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = picture.row(y);
        for (int x = r.left; x < r.right; ++x) {
            red += (row[x] >> 16) & 0xFF;
            green += (row[x] >> 8) & 0xFF;
            blue += row[x] & 0xFF;
        }
    }
    // n is at least 1 because r is not empty, and the means truncate: red values 10, 10 and 11
    // give 31 / 3 = 10.
    const uint64_t n = uint64_t(r.width()) * uint64_t(r.height());
    return uint32_t(red / n) << 16 | uint32_t(green / n) << 8 | uint32_t(blue / n);
}

uint32_t MosaicPlan::jitter(uint32_t colour, int noise, platform::RandomService& random)
{
    // A noise of 0 also keeps the modulo below from dividing by zero; the top byte is cleared
    // either way.
    if (noise <= 0)
        return colour & 0xFFFFFF;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        // For a noise of 40, random mod 40 lies in 0..39, so the offset is -20..19; a channel of
        // 250 can reach 269 and is clamped to 255.
        const int moved = channel(colour, shift) + random.next() % noise - noise / 2;
        out |= uint32_t(std::clamp(moved, 0, 255)) << shift;
    }
    return out;
}

bool MosaicPlan::Make(const CAssetBase& target, const MosaicOptions& options, const ColourMatcher& matcher,
                      platform::RandomService& random)
{
    // Validated here as well as in MakeFrom, so renderTarget is always asked for a canvas of at
    // least 1 x 1.
    const MosaicOptions o = options.validated();
    Rect fitted;
    // fitted receives where the picture lies on the canvas and becomes the plan's target
    // rectangle.
    Img32 picture = renderTarget(target, o.canvasWidth, o.canvasHeight, &fitted);
    if (!picture.hasPixels())
        return false;
    MakeFrom(std::move(picture), fitted, o, matcher, random);
    return true;
}

void MosaicPlan::MakeFrom(Img32&& target, const Rect& targetRect, const MosaicOptions& options,
                          const ColourMatcher& matcher, platform::RandomService& random)
{
    m_options = options.validated();
    m_targetRect = targetRect;
    // The target is wanted only for the tiles' colours: it goes once they are known.
    Img32 picture = std::move(target);
    if (!m_options.cropRect.isEmpty() && picture.hasPixels()) {
        Img32 cropped;
        // The crop is mapped to target coordinates and stretched over a new picture of the same
        // size; if that picture cannot be created, the uncropped target is used.
        if (cropped.Create(picture.width(), picture.height())) {
            cropped.ScaleRectFrom(picture, onTarget(picture, m_options, m_options.cropRect));
            picture.Free();
            picture = std::move(cropped);
        }
    }

    // Tile i of the plan is the i-th tile to arrive.
    const std::vector<int32_t> order = ShuffleTiles(m_options, m_targetRect, random);
    // A tile at the picture's edge is placed by its corner and reaches past the picture: its
    // colour is the picture's part under it, not the black around the picture (that would make
    // a column of dark tiles along the edge). A crop stretches picture over the whole canvas.
    const Rect canvas{0, 0, m_options.canvasWidth, m_options.canvasHeight};
    // With a crop, or with an empty target rectangle, the whole canvas is averaged.
    const Rect pictureArea = m_options.cropRect.isEmpty() && !m_targetRect.isEmpty() ? m_targetRect : canvas;
    // Each slot is written by exactly one chunk below, so the parallel loop needs no locking.
    m_tiles.assign(order.size(), MosaicTile{});
    platform::parallelFor(int64_t(order.size()), kTilesPerChunk, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            MosaicTile& tile = m_tiles[size_t(i)];
            tile.index = order[size_t(i)];
            tile.square = tileSquare(m_options, tile.index);
            const Rect onPicture = tile.square.intersected(pictureArea);
            // A tile wholly outside the picture area is averaged over its own square, so it still
            // takes a colour from the target.
            const Rect averaged = onPicture.isEmpty() ? tile.square : onPicture;
            tile.average = averageColour(picture, onTarget(picture, m_options, averaged));
        }
    });
    // Freed as soon as the averages are known, so it is not held during matching.
    picture.Free();
    // The random source is drawn from in arrival order, on this thread.
    for (MosaicTile& tile : m_tiles)
        tile.jittered = jitter(tile.average, m_options.noise, random);
    // Each tile's match depends only on its jittered colour, and find may run on many threads at
    // once.
    platform::parallelFor(int64_t(m_tiles.size()), kTilesPerChunk, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
            m_tiles[size_t(i)].match = matcher.find(m_tiles[size_t(i)].jittered);
    });
}

Img32 renderTarget(const CAssetBase& target, int canvasWidth, int canvasHeight, Rect* fitted)
{
    Img32 picture = loadPictureWithin(target, canvasWidth, canvasHeight);
    Img32 canvas;
    // When the canvas cannot be allocated, the loaded picture is still freed before the empty
    // result is returned.
    if (!picture.hasPixels() || !canvas.Create(canvasWidth, canvasHeight)) {
        picture.Free();
        return {};
    }
    const Rect fit = FitRectKeepAspect(Rect{0, 0, canvasWidth, canvasHeight}, picture.width(), picture.height());
    canvas.StretchInto(fit, picture);
    picture.Free();
    if (fitted)
        *fitted = fit;
    return canvas;
}

}  // namespace mosaic
