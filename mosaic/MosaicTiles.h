#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "imaging/Img32.h"
#include "platform/FileHandle.h"
#include "platform/Geometry.h"

class CMainAssetDB;

namespace mosaic {

// The collection's thumbnails as mosaic tiles. Tiles come from the thumbnail file (120 x 120,
// 5-6-5), never from the picture files. The file is opened once, read only, and read by
// position, so any number of threads may read it at once.
class MosaicTileSource {
public:
    static constexpr int kSide = 120;

    // Over the database's thumbnail file (an empty path means the data folder's "icondb.kvi").
    // Item sizes and colours are read from the database, which must not change meanwhile.
    explicit MosaicTileSource(const CMainAssetDB& db, const std::string& iconPath = {});

    bool hasFile() const { return m_file.isOpen(); }

    // The thumbnail of the item at the database index, 32-bit, row 0 its top row; false when the
    // file holds no record for it.
    bool readThumbnail(int index, Img32& thumbnail) const;

    // The 120 x 120 tile of the item: its thumbnail where the item's picture lies when fitted into
    // the square, the bar colour (the tile's unjittered average) beside or above and below it.
    // Without a thumbnail the whole tile takes the item's own average colour.
    void composeTile(int index, const Img32* thumbnail, uint32_t barColour, Img32& tile) const;

    // The tile resized to width x height into the target at the given place, clipped to the
    // target: shrunk by area, enlarged by nearest pixel.
    static void drawTile(const Img32& tile, int width, int height, Img32& target, platform::Point at);

private:
    const CMainAssetDB& m_db;
    platform::FileHandle m_file;
    int64_t m_fileSize = 0;
};

// The last thumbnails read, for a window that starts one tile at a time: neighbouring tiles of
// one colour take the same picture again and again. Not for use from several threads.
class ThumbnailCache {
public:
    static constexpr size_t kCapacity = 64;

    explicit ThumbnailCache(const MosaicTileSource& source) : m_source(source) {}
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The item's thumbnail, or null when the file holds none for it.
    const Img32* get(int index);
    size_t reads() const { return m_reads; }

private:
    struct Entry {
        int index;
        bool present;
        Img32 thumbnail;
    };
    const MosaicTileSource& m_source;
    std::list<Entry> m_entries;  // the most recently used first
    size_t m_reads = 0;
};

}  // namespace mosaic
