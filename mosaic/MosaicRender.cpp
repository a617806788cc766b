/*
 * Draws a mosaic into an Img32. drawMosaic checks the collection, builds a ColourMatcher that
 * excludes the target, works out a MosaicPlan and hands it to drawPlan. drawPlan groups the tiles
 * by matched picture so each thumbnail is read once per group. It draws batches of groups in
 * parallel into the one shared picture and reports progress after each batch on the caller's
 * thread, where a false return stops it.
 */
#include "mosaic/MosaicRender.h"

#include <algorithm>
#include <vector>

#include "collection/CMainAssetDB.h"
#include "platform/Parallel.h"
#include "platform/Services.h"
#include "mosaic/ColourMatcher.h"
#include "mosaic/MosaicTiles.h"

namespace mosaic {

namespace {

// Distinct pictures drawn between two progress reports.
constexpr size_t kPicturesPerBatch = 512;
constexpr int64_t kPicturesPerChunk = 8;

}  // namespace

int countPictures(const CMainAssetDB& db)
{
    int pictures = 0;
    for (int i = 0; i < db.GetCount(); ++i)
        pictures += db.GetAt(i) && db.GetAt(i)->GetType() == CAssetBase::kTypeImage;
    return pictures;
}

MosaicOutcome drawMosaic(const CMainAssetDB& db, const CAssetBase& target, const MosaicOptions& options,
                         Img32& picture, const MosaicProgress& progress, platform::RandomService* random)
{
    // The target counts too when it is a picture; the matcher check below catches a collection
    // whose other pictures all share the target's GUID.
    if (countPictures(db) < 2)
        return MosaicOutcome::TooFewPictures;
    const ColourMatcher matcher = ColourMatcher::fromDatabase(db, &target);
    if (matcher.empty())
        return MosaicOutcome::NoPictureFound;
    MosaicPlan plan;
    if (!plan.Make(target, options, matcher, random ? *random : platform::Services::random()))
        return MosaicOutcome::NoTarget;
    return drawPlan(db, plan, picture, progress);
}

MosaicOutcome drawPlan(const CMainAssetDB& db, const MosaicPlan& plan, Img32& picture, const MosaicProgress& progress)
{
    const MosaicOptions& o = plan.options();
    if (!picture.hasPixels() || picture.width() != o.canvasWidth || picture.height() != o.canvasHeight) {
        picture.Free();
        // A failed allocation returns Cancelled, leaving the picture without pixels.
        if (!picture.Create(o.canvasWidth, o.canvasHeight))
            return MosaicOutcome::Cancelled;
        picture.Fill(o.background & 0xFFFFFF);
    }
    // A caller's page is drawn into as it is: only the tiles change it, and where no whole tile
    // fits (its right and bottom edges) the paper shows.

    // The tiles grouped by the picture that takes their place, so each thumbnail is read once.
    const std::vector<MosaicTile>& tiles = plan.tiles();
    std::vector<int> byMatch(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        byMatch[i] = int(i);
    // Sorting by match, then by tile position, makes equal matches contiguous and keeps arrival
    // order within each group; tiles without a picture (-1) sort first.
    std::sort(byMatch.begin(), byMatch.end(), [&](int a, int b) {
        return tiles[size_t(a)].match != tiles[size_t(b)].match ? tiles[size_t(a)].match < tiles[size_t(b)].match
                                                                : a < b;
    });
    std::vector<size_t> groupStart;  // where each picture's run of tiles begins in byMatch
    for (size_t i = 0; i < byMatch.size(); ++i) {
        // Example: sorted matches 3, 3, 7 give starts 0 and 2, plus the end marker 3 added below,
        // so group g spans groupStart[g] up to groupStart[g + 1].
        if (i == 0 || tiles[size_t(byMatch[i])].match != tiles[size_t(byMatch[i - 1])].match)
            groupStart.push_back(i);
    }
    groupStart.push_back(byMatch.size());

    const MosaicTileSource source(db);
    const int total = int(tiles.size());
    int drawn = 0;
    // With no tiles, groupStart holds only the end marker, so groups is 0 and nothing is drawn.
    const size_t groups = groupStart.size() - 1;
    for (size_t first = 0; first < groups; first += kPicturesPerBatch) {
        const size_t last = std::min(groups, first + kPicturesPerBatch);
        // Each chunk reuses its own thumbnail and tile buffers across its groups.
        platform::parallelFor(int64_t(last - first), kPicturesPerChunk, [&](int64_t begin, int64_t end) {
            Img32 thumbnail;
            Img32 tile;
            for (int64_t g = int64_t(first) + begin; g < int64_t(first) + end; ++g) {
                const int match = tiles[size_t(byMatch[groupStart[size_t(g)]])].match;
                if (match < 0)
                    continue;  // no picture for these tiles: they keep the background
                // When no thumbnail can be read, composeTile fills the whole tile with one colour.
                const bool haveThumbnail = source.readThumbnail(match, thumbnail);
                for (size_t k = groupStart[size_t(g)]; k < groupStart[size_t(g) + 1]; ++k) {
                    const MosaicTile& t = tiles[size_t(byMatch[k])];
                    source.composeTile(match, haveThumbnail ? &thumbnail : nullptr, t.average, tile);
                    MosaicTileSource::drawTile(tile, o.tileSize, o.tileSize, picture, {t.square.left, t.square.top});
                }
            }
            thumbnail.Free();
            tile.Free();
        });
        // Progress counts tiles rather than groups: groupStart[last] - groupStart[first] is this
        // batch's tile count.
        drawn += int(groupStart[last] - groupStart[first]);
        // On cancel, the tiles drawn so far stay in the picture.
        if (progress && !progress(drawn, total))
            return MosaicOutcome::Cancelled;
    }
    return MosaicOutcome::Done;
}

}  // namespace mosaic
