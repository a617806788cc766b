#include "imaging/formats/PictureDecoder.h"

#include <QSize>

#include <memory>
#include <new>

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

platform::Status decodePicture(std::span<const uint8_t> bytes, int minWidth, int minHeight,
                               const PixelAllocator& allocate)
{
    switch (sniffPictureFormat(bytes)) {
    case PictureFormat::Unknown: return platform::fail("not a picture we read");
    case PictureFormat::Jpeg: return decodeJpeg(bytes, minWidth, minHeight, allocate);
    case PictureFormat::Wmf: return decodeWmf(bytes, allocate);
    default: return decodeWithQt(bytes, sniffPictureFormat(bytes), allocate);
    }
}

platform::Status renderPicture(std::span<const uint8_t> bytes, const PixelView& target)
{
    if (!target || target.width <= 0 || target.height <= 0)
        return platform::fail("no target");
    if (sniffPictureFormat(bytes) == PictureFormat::Wmf) {
        auto player = WmfPlayer::open(bytes);
        if (!player)
            return platform::Status(platform::fail(player.error()));
        return player->play(target);
    }
    // Decoded straight into the target when the sizes agree; otherwise into a scratch buffer
    // that this call owns and that every way out frees.
    std::unique_ptr<uint32_t[]> scratch;
    PixelView decoded;
    const platform::Status status =
        decodePicture(bytes, target.width, target.height, [&](int width, int height) -> PixelView {
            if (width == target.width && height == target.height)
                return decoded = target;
            scratch.reset(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
            if (!scratch)
                return {};
            return decoded = PixelView{scratch.get(), width, height};
        });
    if (!status)
        return status;
    if (decoded.pixels != target.pixels)
        scaleByArea(decoded, target);
    return {};
}

}  // namespace imaging
