#include "imaging/formats/PictureDecoder.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/Img32.h"
#include "imaging/formats/AreaScale.h"
#include "imaging/formats/BoxSampler.h"
#include "imaging/formats/GifCodec.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PngCodec.h"
#include "imaging/formats/QtCodec.h"
#include "imaging/formats/WmfPlayer.h"

namespace imaging {

namespace {

int64_t pixelsOf(PixelSize size) { return int64_t(size.width) * size.height; }

// A metafile's records, read whole (they are small), held while it is drawn.
struct Metafile {
    std::vector<uint8_t> buffer;
    std::span<const uint8_t> bytes;
};

platform::Result<Metafile> readMetafile(const PictureSource& source)
{
    Metafile metafile;
    auto bytes = source.whole(metafile.buffer, kMaxMetafileBytes);
    if (!bytes)
        return platform::fail(bytes.error());
    metafile.bytes = *bytes;
    return metafile;
}

platform::Result<PixelSize> ownSizeOf(const PictureSource& source, PictureFormat format)
{
    switch (format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: {
        auto size = readJpegSize(source);
        if (!size)
            return platform::fail(size.error());
        return PixelSize{size->width, size->height};
    }
    case PictureFormat::Png: return readPngSize(source);
    case PictureFormat::Gif: return readGifSize(source);
    case PictureFormat::Wmf: {
        auto metafile = readMetafile(source);
        if (!metafile)
            return platform::fail(metafile.error());
        auto player = WmfPlayer::open(metafile->bytes);
        if (!player)
            return platform::fail(player.error());
        return PixelSize{player->width(), player->height()};
    }
    default: {
        auto size = readQtPictureSize(source, format);
        if (!size)
            return platform::fail(size.error());
        return PixelSize{size->width(), size->height()};
    }
    }
}

// The whole picture, in the buffer the allocator gives: refused past what the file may be held
// whole at, and where it and what the decoder holds beside it would take more than the file's
// decode may hold.
class WholePicture final : public RowSink {
public:
    WholePicture(const PixelAllocator& allocate, int64_t pixelLimit, int64_t memoryLimit)
        : m_allocate(allocate), m_pixelLimit(pixelLimit), m_memoryLimit(memoryLimit)
    {
    }
    bool begin(int width, int height, int64_t libraryBytes) override
    {
        const int64_t pixels = int64_t(width) * height;
        const int64_t held = pixels * 4 + libraryBytes;
        if (pixels > m_pixelLimit || held > m_memoryLimit)
            return false;
        reserveDecodeMemory(held);
        m_view = m_allocate(width, height);
        return m_view && m_view.width == width && m_view.height == height;
    }
    uint32_t* rowBuffer(int y) override { return m_view.row(y); }
    void rowDone(int) override {}

private:
    const PixelAllocator& m_allocate;
    int64_t m_pixelLimit;
    int64_t m_memoryLimit;
    PixelView m_view;
};

// The picture reduced by area into a target of the given size as its rows arrive; only a few
// decoded rows are kept. At the target's own size the rows go straight into it.
class ReducedPicture final : public RowSink {
public:
    ReducedPicture(const PixelAllocator& allocate, PixelSize target, int64_t memoryLimit)
        : m_allocate(allocate), m_target(target), m_memoryLimit(memoryLimit)
    {
    }
    bool begin(int width, int height, int64_t libraryBytes) override
    {
        const PixelSize size = m_target.width > 0 ? m_target : PixelSize{width, height};
        const bool scaled = size.width != width || size.height != height;
        // The scaler's lines: a few of four 16-bit lanes a decoded pixel (32-bit when it
        // shrinks a great deal), and the decoded row.
        const int64_t lines = scaled ? int64_t(width) * 4 * 8 : 0;
        if (pixelsOf(size) * 4 + lines + libraryBytes > m_memoryLimit)
            return false;
        reserveDecodeMemory(pixelsOf(size) * 4 + libraryBytes);
        m_view = m_allocate(size.width, size.height);
        if (!m_view || m_view.width != size.width || m_view.height != size.height)
            return false;
        if (!scaled)
            return true;
        m_line.resize(size_t(width));
        m_scaler = std::make_unique<AreaScaler>(width, height, m_view);
        return true;
    }
    uint32_t* rowBuffer(int y) override { return m_scaler ? m_line.data() : m_view.row(y); }
    void rowDone(int) override
    {
        if (m_scaler)
            m_scaler->addRow(m_line.data());
    }

private:
    const PixelAllocator& m_allocate;
    PixelSize m_target;
    int64_t m_memoryLimit;
    PixelView m_view;
    std::vector<uint32_t> m_line;
    std::unique_ptr<AreaScaler> m_scaler;
};

// Every row a file claims costs the time to read it; a metafile is drawn at the size asked,
// whatever it claims.
bool claimReadable(PictureFormat format, PixelSize own, uint64_t fileBytes)
{
    return format == PictureFormat::Wmf || pixelsOf(own) <= pictureClaimAllowance(fileBytes);
}

// A GIF or PNG read row by row; an interlaced PNG (and one libpng will not read) through Qt,
// which holds it whole.
platform::Status decodeStreamed(const PictureSource& source, PictureFormat format, RowSink& sink)
{
    if (format == PictureFormat::Gif)
        return decodeGif(source, sink);
    switch (decodePng(source, sink)) {
    case PngDecode::Done: return {};
    case PngDecode::Failed: return platform::fail("PNG picture could not be decoded");
    case PngDecode::NotStreamed: break;
    }
    // Qt's reader of PNG takes every chunk at its word.
    if (!pngChunksWithinFile(source, PngChunks::All))
        return platform::fail("PNG picture cut short: a chunk runs past the end of the file");
    return decodeWithQt(source, format, sink);
}

// Any format but a metafile, into the sink; a JPEG shrinks by the DCT as far as the least size
// allows.
platform::Status decodeInto(const PictureSource& source, PictureFormat format, PixelSize least, RowSink& sink)
{
    switch (format) {
    case PictureFormat::Unknown:
    case PictureFormat::Wmf: return platform::fail("not a picture of rows");
    case PictureFormat::Jpeg: return decodeJpeg(source, least.width, least.height, sink);
    case PictureFormat::Gif:
    case PictureFormat::Png: return decodeStreamed(source, format, sink);
    default: return decodeWithQt(source, format, sink);
    }
}

// A metafile drawn over the whole of a target of the size given.
platform::Status drawMetafile(const PictureSource& source, PixelSize size, const PixelAllocator& allocate)
{
    auto metafile = readMetafile(source);
    if (!metafile)
        return platform::Status(platform::fail(metafile.error()));
    auto player = WmfPlayer::open(metafile->bytes);
    if (!player)
        return platform::Status(platform::fail(player.error()));
    const PixelView target = allocate(size.width, size.height);
    if (!target)
        return platform::fail("no memory for the picture");
    // A metafile draws only what its records say; the rest of the target is black.
    for (int y = 0; y < target.height; ++y)
        std::fill(target.row(y), target.row(y) + target.width, 0u);
    return player->play(target);
}

// A decode past this many pixels is held to twice what its limit asks.
constexpr int64_t kLargeDecode = int64_t(4) << 20;

// The size a decode delivers: the smallest of the scales 1, 1/2, 1/4 and 1/8 that covers what
// the limit asks (as a JPEG shrinks by its DCT); a large one no more than twice that in pixels
// (reduced by area to it), and never more pixels than the file's bytes allow.
PixelSize deliveredSize(PixelSize own, PixelSize least, int64_t allowance, int* denominator)
{
    const int d = jpegScaleDenominator(own.width, own.height, least.width, least.height);
    *denominator = d;
    PixelSize size{(own.width + d - 1) / d, (own.height + d - 1) / d};
    if (least.width > 0 && least.height > 0 && pixelsOf(size) > kLargeDecode && pixelsOf(size) > 2 * pixelsOf(least))
        size = PixelSize{std::min(least.width, size.width), std::min(least.height, size.height)};
    if (pixelsOf(size) > allowance) {
        const double scale = std::sqrt(double(allowance) / double(pixelsOf(size)));
        size = PixelSize{std::max(1, int(size.width * scale)), std::max(1, int(size.height * scale))};
    }
    return size;
}

// Where the fitted decode's boxes lie: target column x of the unturned picture delivered takes
// columns[x] of the picture's own, target row y rows[y].
struct FittedBoxes {
    std::vector<LineSpan> columns;
    std::vector<LineSpan> rows;
};

// The boxes of the turned picture's fit, taken back through the turn to the stored picture:
// area boxes, or single pixels where the picture is drawn by the nearest pixel.
FittedBoxes fittedBoxes(PixelSize own, PixelSize fittedTurned, const Orientation& turn, bool nearest)
{
    const int turnedWidth = turn.turnedWidth(own.width, own.height);
    const int turnedHeight = turn.turnedHeight(own.width, own.height);
    const auto spans = nearest ? nearestSpans : boxSpans;
    const std::vector<LineSpan> across = spans(turnedWidth, fittedTurned.width);
    const std::vector<LineSpan> down = spans(turnedHeight, fittedTurned.height);
    // The stored columns come from the turned rows when the axes swap, the stored rows from the
    // turned columns; a flipped axis takes them from its other end.
    const std::vector<LineSpan>& columns = turn.swapAxes ? down : across;
    const std::vector<LineSpan>& rows = turn.swapAxes ? across : down;
    return {turn.flipX ? reversedSpans(columns, own.width) : columns,
            turn.flipY ? reversedSpans(rows, own.height) : rows};
}

}  // namespace

platform::Result<PictureInfo> probePicture(const PictureSource& source)
{
    PictureInfo info;
    info.format = sniffPictureFormat(source.head());
    auto size = ownSizeOf(source, info.format);
    if (!size)
        return platform::fail(size.error());
    info.width = size->width;
    info.height = size->height;
    if (!pictureSizeAllowed(info.width, info.height))
        return platform::fail("picture size out of range");
    return info;
}

platform::Status decodePicture(const PictureSource& source, int minWidth, int minHeight, const PixelAllocator& allocate)
{
    const PictureFormat format = sniffPictureFormat(source.head());
    const int64_t allowance = wholePictureAllowance(source.size());
    if (format == PictureFormat::Wmf) {
        auto own = ownSizeOf(source, format);
        if (!own)
            return platform::Status(platform::fail(own.error()));
        if (!pictureSizeAllowed(own->width, own->height) || pixelsOf(*own) > allowance)
            return platform::fail("metafile too large for its file");
        return drawMetafile(source, *own, allocate);
    }
    WholePicture sink(allocate, allowance, decodeMemoryAllowance(source.size()));
    return decodeInto(source, format, PixelSize{minWidth, minHeight}, sink);
}

namespace {

// The picture's header, refused where it claims far more than its file holds; tells its own size.
platform::Result<PictureInfo> probeReadable(const PictureSource& source, PixelSize* ownSize)
{
    auto info = probePicture(source);
    if (!info)
        return platform::fail(info.error());
    const PixelSize own{info->width, info->height};
    if (!claimReadable(info->format, own, source.size()))
        return platform::fail("picture claims far more than its file holds");
    if (ownSize)
        *ownSize = own;
    return info;
}

}  // namespace

platform::Status decodePictureShrunk(const PictureSource& source, const ShrinkLimit& limit,
                                     const PixelAllocator& allocate, PixelSize* ownSize)
{
    auto info = probeReadable(source, ownSize);
    if (!info)
        return platform::Status(platform::fail(info.error()));
    const PictureFormat format = info->format;
    const PixelSize own{info->width, info->height};
    const PixelSize least = limit ? limit(own.width, own.height) : PixelSize{};
    const int64_t allowance = reducedPictureAllowance(source.size(), pixelsOf(own));
    const int64_t memory = decodeMemoryAllowance(source.size());
    int d = 1;
    const PixelSize size = deliveredSize(own, least, allowance, &d);

    // A metafile is drawn at the size itself: it has no pixels of its own to reduce.
    if (format == PictureFormat::Wmf)
        return drawMetafile(source, size, allocate);
    if (format == PictureFormat::Jpeg) {
        // The DCT delivers own / d; only a size below that goes through the scaler.
        const PixelSize scaled{(own.width + d - 1) / d, (own.height + d - 1) / d};
        if (size.width == scaled.width && size.height == scaled.height) {
            WholePicture sink(allocate, pixelsOf(size), memory);
            return decodeJpeg(source, least.width, least.height, sink);
        }
        ReducedPicture sink(allocate, size, memory);
        return decodeJpeg(source, least.width, least.height, sink);
    }
    ReducedPicture sink(allocate, size, memory);
    return decodeInto(source, format, least, sink);
}

platform::Status decodePictureFitted(const PictureSource& source, const FitRequest& request,
                                     const PixelAllocator& allocate, PixelSize* ownSize)
{
    auto info = probeReadable(source, ownSize);
    if (!info)
        return platform::Status(platform::fail(info.error()));
    const PictureFormat format = info->format;
    const PixelSize own{info->width, info->height};
    const Orientation& turn = request.turn;
    const int turnedWidth = turn.turnedWidth(own.width, own.height);
    const int turnedHeight = turn.turnedHeight(own.width, own.height);
    const platform::Rect fit = request.boxWidth > 0 && request.boxHeight > 0
        ? FitRectKeepAspect(platform::Rect{0, 0, request.boxWidth, request.boxHeight}, turnedWidth, turnedHeight)
        : platform::Rect{};
    // A fit that does not shrink the picture draws it at its own size (by the nearest pixel):
    // the picture comes whole, as far as its file allows.
    if (fit.width() <= 0 || fit.height() <= 0 || fit.width() >= turnedWidth || fit.height() >= turnedHeight) {
        const ShrinkLimit whole = [](int width, int height) { return PixelSize{width, height}; };
        return decodePictureShrunk(source, whole, allocate, nullptr);
    }
    // A box that does not reduce the picture both ways (a tall picture in a wide box) draws it by
    // the nearest pixel; every other by area. The nearest pixels are the picture's own.
    const bool nearest = request.boxWidth >= turnedWidth || request.boxHeight >= turnedHeight;
    // The fitted size, as the file's bytes allow it.
    PixelSize fitted{fit.width(), fit.height()};
    const int64_t allowance = reducedPictureAllowance(source.size(), pixelsOf(own));
    if (pixelsOf(fitted) > allowance) {
        const double scale = std::sqrt(double(allowance) / double(pixelsOf(fitted)));
        fitted = PixelSize{std::max(1, int(fitted.width * scale)), std::max(1, int(fitted.height * scale))};
    }
    const PixelSize delivered = turn.swapAxes ? PixelSize{fitted.height, fitted.width} : fitted;
    if (format == PictureFormat::Wmf)
        return drawMetafile(source, delivered, allocate);

    FittedBoxes boxes = fittedBoxes(own, fitted, turn, nearest);
    BoxSampler sink(own.width, own.height, std::move(boxes.columns), std::move(boxes.rows), allocate,
                    decodeMemoryAllowance(source.size()));
    // A JPEG shrinks by the DCT as far as it leaves twice the fitted size (the fitted size itself
    // past a few megapixels, where twice it would be four times the memory): the boxes then
    // have detail to average.
    const int factor = 4 * pixelsOf(delivered) > kLargeDecode * 4 ? 1 : 2;
    const PixelSize least = nearest ? own : PixelSize{factor * delivered.width, factor * delivered.height};
    auto decoded = decodeInto(source, format, least, sink);
    if (decoded && !sink.finished())
        return platform::fail("picture ended before its last row");
    return decoded;
}

platform::Status renderPicture(const PictureSource& source, const PixelView& target)
{
    if (!target || target.width <= 0 || target.height <= 0)
        return platform::fail("no target");
    const PictureFormat format = sniffPictureFormat(source.head());
    auto own = ownSizeOf(source, format);
    if (!own)
        return platform::Status(platform::fail(own.error()));
    if (!claimReadable(format, *own, source.size()))
        return platform::fail("picture claims far more than its file holds");
    const PixelAllocator into = [&](int, int) { return target; };
    if (format == PictureFormat::Wmf)
        return drawMetafile(source, PixelSize{target.width, target.height}, into);
    // Decoded rows go through a scaler of a few lines into the target: the picture is never
    // held whole at its decoded size.
    ReducedPicture sink(into, PixelSize{target.width, target.height}, decodeMemoryAllowance(source.size()));
    return decodeInto(source, format, PixelSize{target.width, target.height}, sink);
}

}  // namespace imaging
