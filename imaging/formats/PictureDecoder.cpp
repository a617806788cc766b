#include "imaging/formats/PictureDecoder.h"

#include <QSize>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/formats/AreaScale.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/QtCodec.h"
#include "imaging/formats/WmfPlayer.h"

namespace imaging {

platform::Result<PictureInfo> probePicture(std::span<const uint8_t> bytes)
{
    PictureInfo info;
    info.format = sniffPictureFormat(bytes);
    switch (info.format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: {
        auto size = readJpegSize(bytes);
        if (!size)
            return platform::fail(size.error());
        info.width = size->width;
        info.height = size->height;
        break;
    }
    case PictureFormat::Wmf: {
        auto player = WmfPlayer::open(bytes);
        if (!player)
            return platform::fail(player.error());
        info.width = player->width();
        info.height = player->height();
        break;
    }
    default: {
        auto size = readQtPictureSize(bytes, info.format);
        if (!size)
            return platform::fail(size.error());
        info.width = size->width();
        info.height = size->height();
        break;
    }
    }
    if (!pictureSizeAllowed(info.width, info.height))
        return platform::fail("picture size out of range");
    return info;
}

namespace {

// The whole picture, in the buffer the allocator gives.
class WholePicture final : public RowSink {
public:
    explicit WholePicture(const PixelAllocator& allocate) : m_allocate(allocate) {}
    bool begin(int width, int height) override
    {
        reserveDecodeMemory(int64_t(width) * height * 4);
        m_view = m_allocate(width, height);
        return m_view && m_view.width == width && m_view.height == height;
    }
    uint32_t* rowBuffer(int y) override { return m_view.row(y); }
    void rowDone(int) override {}

private:
    const PixelAllocator& m_allocate;
    PixelView m_view;
};

// The picture reduced by area into a target as its rows arrive; only one decoded row is kept.
// At the target's own size the rows go straight into it.
class ReducedPicture final : public RowSink {
public:
    using Target = std::function<PixelView(int width, int height)>;
    explicit ReducedPicture(Target target) : m_target(std::move(target)) {}
    bool begin(int width, int height) override
    {
        m_view = m_target(width, height);
        if (!m_view || m_view.width <= 0 || m_view.height <= 0)
            return false;
        reserveDecodeMemory(int64_t(m_view.width) * m_view.height * 4);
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
    Target m_target;
    PixelView m_view;
    std::vector<uint32_t> m_line;
    std::unique_ptr<AreaScaler> m_scaler;
};

platform::Result<PixelSize> ownSizeOf(std::span<const uint8_t> bytes)
{
    auto info = probePicture(bytes);
    if (!info)
        return platform::fail(info.error());
    return PixelSize{info->width, info->height};
}

}  // namespace

platform::Status decodePicture(std::span<const uint8_t> bytes, int minWidth, int minHeight,
                               const PixelAllocator& allocate)
{
    WholePicture sink(allocate);
    const PictureFormat format = sniffPictureFormat(bytes);
    switch (format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: return decodeJpeg(bytes, minWidth, minHeight, sink);
    case PictureFormat::Wmf: return decodeWmf(bytes, allocate);
    default: return decodeWithQt(bytes, format, sink);
    }
}

platform::Status decodePictureShrunk(std::span<const uint8_t> bytes, const ShrinkLimit& limit,
                                     const PixelAllocator& allocate, PixelSize* ownSize)
{
    const PictureFormat format = sniffPictureFormat(bytes);
    if (format == PictureFormat::Unknown)
        return platform::fail("not a picture we read");
    auto own = ownSizeOf(bytes);
    if (!own)
        return platform::Status(platform::fail(own.error()));
    if (ownSize)
        *ownSize = *own;
    const PixelSize least = limit ? limit(own->width, own->height) : PixelSize{};
    if (format == PictureFormat::Jpeg) {
        WholePicture sink(allocate);
        return decodeJpeg(bytes, least.width, least.height, sink);
    }
    if (format == PictureFormat::Wmf)
        return decodeWmf(bytes, allocate);
    const int d = jpegScaleDenominator(own->width, own->height, least.width, least.height);
    if (d == 1) {
        WholePicture sink(allocate);
        return decodeWithQt(bytes, format, sink);
    }
    ReducedPicture sink([&](int width, int height) {
        return allocate((width + d - 1) / d, (height + d - 1) / d);
    });
    return decodeWithQt(bytes, format, sink);
}

platform::Status renderPicture(std::span<const uint8_t> bytes, const PixelView& target)
{
    if (!target || target.width <= 0 || target.height <= 0)
        return platform::fail("no target");
    const PictureFormat format = sniffPictureFormat(bytes);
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
    ReducedPicture sink([&](int, int) { return target; });
    switch (format) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: return decodeJpeg(bytes, target.width, target.height, sink);
    default: return decodeWithQt(bytes, format, sink);
    }
}

}  // namespace imaging
