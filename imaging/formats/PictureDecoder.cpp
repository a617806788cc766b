#include "imaging/formats/PictureDecoder.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/formats/AreaScale.h"
#include "imaging/formats/GifCodec.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PngCodec.h"
#include "imaging/formats/QtCodec.h"
#include "imaging/formats/WmfPlayer.h"

namespace imaging {

namespace {

int64_t pixelsOf(PixelSize size) { return int64_t(size.width) * size.height; }

platform::Result<PixelSize> ownSizeOf(std::span<const uint8_t> bytes, PictureFormat format)
{
    switch (format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: {
        auto size = readJpegSize(bytes);
        if (!size)
            return platform::fail(size.error());
        return PixelSize{size->width, size->height};
    }
    case PictureFormat::Png: return readPngSize(bytes);
    case PictureFormat::Gif: return readGifSize(bytes);
    case PictureFormat::Wmf: {
        auto player = WmfPlayer::open(bytes);
        if (!player)
            return platform::fail(player.error());
        return PixelSize{player->width(), player->height()};
    }
    default: {
        auto size = readQtPictureSize(bytes, format);
        if (!size)
            return platform::fail(size.error());
        return PixelSize{size->width(), size->height()};
    }
    }
}

// The whole picture, in the buffer the allocator gives: refused past what the file's size
// allows a picture held whole.
class WholePicture final : public RowSink {
public:
    WholePicture(const PixelAllocator& allocate, int64_t allowance) : m_allocate(allocate), m_allowance(allowance) {}
    bool begin(int width, int height) override
    {
        if (int64_t(width) * height > m_allowance)
            return false;
        reserveDecodeMemory(int64_t(width) * height * 4);
        m_view = m_allocate(width, height);
        return m_view && m_view.width == width && m_view.height == height;
    }
    uint32_t* rowBuffer(int y) override { return m_view.row(y); }
    void rowDone(int) override {}

private:
    const PixelAllocator& m_allocate;
    int64_t m_allowance;
    PixelView m_view;
};

// The picture reduced by area into a target of the given size as its rows arrive; only a few
// decoded rows are kept. At the target's own size the rows go straight into it.
class ReducedPicture final : public RowSink {
public:
    ReducedPicture(const PixelAllocator& allocate, PixelSize target) : m_allocate(allocate), m_target(target) {}
    bool begin(int width, int height) override
    {
        const PixelSize size = m_target.width > 0 ? m_target : PixelSize{width, height};
        reserveDecodeMemory(pixelsOf(size) * 4);
        m_view = m_allocate(size.width, size.height);
        if (!m_view || m_view.width != size.width || m_view.height != size.height)
            return false;
        if (m_view.width == width && m_view.height == height)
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
platform::Status decodeStreamed(std::span<const uint8_t> bytes, PictureFormat format, RowSink& sink)
{
    if (format == PictureFormat::Gif)
        return decodeGif(bytes, sink);
    switch (decodePng(bytes, sink)) {
    case PngDecode::Done: return {};
    case PngDecode::Failed: return platform::fail("PNG picture could not be decoded");
    case PngDecode::NotStreamed: break;
    }
    return decodeWithQt(bytes, format, sink);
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

}  // namespace

platform::Result<PictureInfo> probePicture(std::span<const uint8_t> bytes)
{
    PictureInfo info;
    info.format = sniffPictureFormat(bytes);
    auto size = ownSizeOf(bytes, info.format);
    if (!size)
        return platform::fail(size.error());
    info.width = size->width;
    info.height = size->height;
    if (!pictureSizeAllowed(info.width, info.height))
        return platform::fail("picture size out of range");
    return info;
}

platform::Status decodePicture(std::span<const uint8_t> bytes, int minWidth, int minHeight,
                               const PixelAllocator& allocate)
{
    const int64_t allowance = wholePictureAllowance(bytes.size());
    WholePicture sink(allocate, allowance);
    const PictureFormat format = sniffPictureFormat(bytes);
    switch (format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: return decodeJpeg(bytes, minWidth, minHeight, sink);
    case PictureFormat::Gif:
    case PictureFormat::Png: return decodeStreamed(bytes, format, sink);
    case PictureFormat::Wmf: {
        auto own = ownSizeOf(bytes, format);
        if (own && pixelsOf(*own) > allowance)
            return platform::fail("metafile too large for its file");
        return decodeWmf(bytes, allocate);
    }
    default: return decodeWithQt(bytes, format, sink);
    }
}

platform::Status decodePictureShrunk(std::span<const uint8_t> bytes, const ShrinkLimit& limit,
                                     const PixelAllocator& allocate, PixelSize* ownSize)
{
    const PictureFormat format = sniffPictureFormat(bytes);
    if (format == PictureFormat::Unknown)
        return platform::fail("not a picture we read");
    auto info = probePicture(bytes);
    if (!info)
        return platform::Status(platform::fail(info.error()));
    const PixelSize own{info->width, info->height};
    if (!claimReadable(format, own, bytes.size()))
        return platform::fail("picture claims far more than its file holds");
    if (ownSize)
        *ownSize = own;
    const PixelSize least = limit ? limit(own.width, own.height) : PixelSize{};
    const int64_t allowance = reducedPictureAllowance(bytes.size());
    int d = 1;
    const PixelSize size = deliveredSize(own, least, allowance, &d);

    if (format == PictureFormat::Wmf) {
        // Drawn at the size itself: a metafile has no pixels of its own to reduce.
        auto player = WmfPlayer::open(bytes);
        if (!player)
            return platform::Status(platform::fail(player.error()));
        const PixelView target = allocate(size.width, size.height);
        if (!target)
            return platform::fail("no memory for the picture");
        for (int y = 0; y < target.height; ++y)
            std::fill(target.row(y), target.row(y) + target.width, 0u);
        return player->play(target);
    }
    if (format == PictureFormat::Jpeg) {
        // The DCT delivers own / d; only a size below that goes through the scaler.
        const PixelSize scaled{(own.width + d - 1) / d, (own.height + d - 1) / d};
        if (size.width == scaled.width && size.height == scaled.height) {
            WholePicture sink(allocate, pixelsOf(size));
            return decodeJpeg(bytes, least.width, least.height, sink);
        }
        ReducedPicture sink(allocate, size);
        return decodeJpeg(bytes, least.width, least.height, sink);
    }
    ReducedPicture sink(allocate, size);
    if (format == PictureFormat::Gif || format == PictureFormat::Png)
        return decodeStreamed(bytes, format, sink);
    return decodeWithQt(bytes, format, sink);
}

platform::Status renderPicture(std::span<const uint8_t> bytes, const PixelView& target)
{
    if (!target || target.width <= 0 || target.height <= 0)
        return platform::fail("no target");
    const PictureFormat format = sniffPictureFormat(bytes);
    auto own = ownSizeOf(bytes, format);
    if (!own)
        return platform::Status(platform::fail(own.error()));
    if (!claimReadable(format, *own, bytes.size()))
        return platform::fail("picture claims far more than its file holds");
    if (format == PictureFormat::Wmf) {
        auto player = WmfPlayer::open(bytes);
        if (!player)
            return platform::Status(platform::fail(player.error()));
        // A metafile draws only what its records say; the rest of the target is black.
        for (int y = 0; y < target.height; ++y)
            std::fill(target.row(y), target.row(y) + target.width, 0u);
        return player->play(target);
    }
    // Decoded rows go through a scaler of a few lines into the target: the picture is never
    // held whole at its decoded size.
    const PixelAllocator into = [&](int, int) { return target; };
    ReducedPicture sink(into, PixelSize{target.width, target.height});
    switch (format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: return decodeJpeg(bytes, target.width, target.height, sink);
    case PictureFormat::Gif:
    case PictureFormat::Png: return decodeStreamed(bytes, format, sink);
    default: return decodeWithQt(bytes, format, sink);
    }
}

}  // namespace imaging
