/*
 * Turns collection items into mosaic tiles. MosaicTileSource reads each item's thumbnail record
 * from the thumbnail file by database index. composeTile places that thumbnail where the item fits
 * in the square, with bars of the tile's colour around it, and drawTile scales the result onto the
 * mosaic. ThumbnailCache sits in front of readThumbnail and keeps the 64 most recently used
 * results.
 */
#include "mosaic/MosaicTiles.h"

#include <algorithm>

#include "collection/CAssetImage.h"
#include "collection/CMainAssetDB.h"
#include "collection/IconDbFile.h"
#include "collection/MainDbFile.h"
#include "imaging/formats/AreaScale.h"

using platform::Point;
using platform::Rect;

namespace mosaic {

MosaicTileSource::MosaicTileSource(const CMainAssetDB& db, const std::string& iconPath) : m_db(db)
{
    // A thumbnail file that does not belong to the database lends it no tiles.
    auto opened = platform::openForReading(iconPath.empty() ? assetdb::IconDbPath() : iconPath);
    // The file is kept only when the database reports its icons as trusted; otherwise m_file stays
    // closed and every read returns false.
    if (opened && db.IconsTrusted()) {
        m_file = std::move(opened.value());
        // A negative size is taken as an empty file, which no record fits.
        m_fileSize = std::max<int64_t>(0, m_file.size());
    }
}

bool MosaicTileSource::readThumbnail(int index, Img32& thumbnail) const
{
    constexpr int64_t kBytes = IconDbFile::kRecordBytes;
    if (!m_file.isOpen() || index < 0 || index >= m_db.GetCount())
        return false;
    // Records are fixed size, one per database index, starting at index * kRecordBytes.
    const int64_t offset = int64_t(index) * kBytes;
    // A record cut off by the end of the file counts as missing.
    if (offset + kBytes > m_fileSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(kBytes));
    if (!m_file.readAt(bytes.data(), bytes.size(), uint64_t(offset)))
        return false;
    // A thumbnail already 120 x 120 is reused, so a caller's buffer is allocated only once across
    // reads.
    if (thumbnail.width() != kSide || thumbnail.height() != kSide || !thumbnail.hasPixels()) {
        if (!thumbnail.Create(kSide, kSide))
            return false;
    }
    uint32_t* out = thumbnail.pixels();
    for (int64_t i = 0; i < int64_t(kSide) * kSide; ++i)
        out[i] = unpack565(uint16_t(bytes[size_t(2 * i)] | (bytes[size_t(2 * i + 1)] << 8)));
    return true;
}

void MosaicTileSource::composeTile(int index, const Img32* thumbnail, uint32_t barColour, Img32& tile) const
{
    if (tile.width() != kSide || tile.height() != kSide || !tile.hasPixels()) {
        if (!tile.Create(kSide, kSide))
            return;
    }
    const CAssetBase* item = m_db.GetAt(index);
    // The single colour is the picture's stored average, or the bar colour when the item is
    // missing or not a picture.
    if (!thumbnail || !thumbnail->hasPixels() || !item) {
        const uint32_t own = item && item->GetType() == CAssetBase::kTypeImage
                                 ? uint32_t(static_cast<const CAssetImage*>(item)->averageColour)
                                 : barColour;
        tile.Fill(own & 0xFFFFFF);
        return;
    }
    Rect fit = item->FitRect(kSide, kSide);
    // An empty fit rectangle lets the thumbnail fill the whole square.
    if (fit.isEmpty())
        fit = {0, 0, kSide, kSide};
    for (int r = 0; r < kSide; ++r) {
        uint32_t* out = tile.row(r);
        if (r < fit.top || r >= fit.bottom) {
            std::fill(out, out + kSide, barColour);
            continue;
        }
        const uint32_t* in = thumbnail->row(r);
        std::fill(out, out + fit.left, barColour);
        std::copy(in + fit.left, in + fit.right, out + fit.left);
        std::fill(out + fit.right, out + kSide, barColour);
    }
}

void MosaicTileSource::drawTile(const Img32& tile, int width, int height, Img32& target, Point at)
{
    if (!tile.hasPixels() || !target.hasPixels() || width <= 0 || height <= 0)
        return;
    const Rect where = Rect{at.x, at.y, at.x + width, at.y + height}.intersected({0, 0, target.width(), target.height()});
    if (where.isEmpty())
        return;
    Img32 sized;
    // A tile already at the wanted size is drawn through a shallow copy, with no scaling.
    if (width == tile.width() && height == tile.height()) {
        sized.ShallowCopy(tile);
    } else {
        if (!sized.Create(width, height))
            return;
        // Enlarging on either axis uses Resize; only shrinking on both axes uses area averaging.
        if (width > tile.width() || height > tile.height())
            sized.Resize(tile);
        else
            imaging::scaleByArea({tile.pixels(), tile.width(), tile.height()}, {sized.pixels(), width, height});
    }
    // The source offset skips any part of the tile clipped off by the target's top or left edge.
    Img32::CopyRows(sized, where.left - at.x, where.top - at.y, target, where.left, where.top, where.width(),
                    where.height());
    // A shallow copy shares the tile's pixels, so only a scaled copy is freed here.
    if (!sized.sharesPixelsWith(tile))
        sized.Free();
}

ThumbnailCache::~ThumbnailCache()
{
    for (Entry& e : m_entries)
        e.thumbnail.Free();
}

const Img32* ThumbnailCache::get(int index)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->index == index) {
            // A hit moves to the front, which keeps the least recently used entry at the back.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().present ? &m_entries.front().thumbnail : nullptr;
        }
    }
    if (m_entries.size() >= kCapacity) {
        m_entries.back().thumbnail.Free();
        m_entries.pop_back();
    }
    // Failed reads are cached too, as entries marked not present, so they are not read again while
    // they stay in the list.
    m_entries.push_front(Entry{index, false, Img32()});
    ++m_reads;
    m_entries.front().present = m_source.readThumbnail(index, m_entries.front().thumbnail);
    return m_entries.front().present ? &m_entries.front().thumbnail : nullptr;
}

}  // namespace mosaic
