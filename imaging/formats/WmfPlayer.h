#pragma once

#include <cstdint>
#include <span>

#include "imaging/formats/PictureFormat.h"
#include "platform/Result.h"

namespace imaging {

// A player for Windows metafiles of the records that drawings such as our film-strip frame
// use: window origin and extent, pens, solid brushes, lines, rectangles, rounded rectangles,
// ellipses, polygons, polylines and poly-polygons, save and restore. Other records are
// skipped. Every record is bounded by the file; the background stays black.
class WmfPlayer {
public:
    // Reads the headers and finds the picture's frame. Fails for anything that is no metafile.
    static platform::Result<WmfPlayer> open(std::span<const uint8_t> bytes);

    // The picture's own size in pixels: the placeable header's frame at 96 dots per inch,
    // else the window extent in logical units.
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Draws the picture stretched over the whole target.
    platform::Status play(const PixelView& target) const;

private:
    WmfPlayer() = default;

    std::span<const uint8_t> m_bytes;
    size_t m_firstRecord = 0;
    int m_objectCount = 0;
    int m_frameLeft = 0, m_frameTop = 0, m_frameWidth = 0, m_frameHeight = 0;  // logical units
    int m_width = 0, m_height = 0;
};

// The same as a PixelAllocator-driven decoder, at the picture's own size.
platform::Status decodeWmf(std::span<const uint8_t> bytes, const PixelAllocator& allocate);

}  // namespace imaging
