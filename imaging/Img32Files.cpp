// Img32's picture files: loading through our decoders and saving through our encoders.

#include "imaging/Img32.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "imaging/CImageLoad.h"
#include "imaging/formats/AreaScale.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PictureDecoder.h"
#include "imaging/formats/PictureWriters.h"
#include "imaging/formats/QtCodec.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

using platform::Rect;

namespace {

imaging::PixelView viewOf(const Img32& img) { return {img.pixels(), img.width(), img.height()}; }

// Decoders fill a fresh image, which replaces the old one only once the decoding succeeded.
// They write every pixel, so the memory is not cleared first.
imaging::PixelAllocator allocateInto(Img32& fresh)
{
    return [&fresh](int width, int height) -> imaging::PixelView {
        if (!fresh.CreateForWriting(width, height))
            return {};
        return viewOf(fresh);
    };
}

// Puts a fresh decode in the picture's place and tells the picture's own size; a failed decode
// leaves the picture as it was.
bool takeDecode(Img32& picture, Img32& fresh, bool decoded, imaging::PixelSize own = {}, int* ownWidth = nullptr,
                int* ownHeight = nullptr)
{
    if (!decoded) {
        fresh.Free();
        return false;
    }
    picture.Free();
    picture = std::move(fresh);
    if (ownWidth)
        *ownWidth = own.width;
    if (ownHeight)
        *ownHeight = own.height;
    return true;
}

struct BmpHeader {
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
};

constexpr int kFileHeaderSize = 14;

// The most pixels a reduced decode takes twice the fitted size at.
constexpr int64_t kMostDetailPixels = int64_t(16) << 20;
constexpr int kInfoHeaderSize = 40;

bool readBmpHeader(platform::ByteReader& in, BmpHeader& h)
{
    if (in.u16() != 0x4D42)  // "BM"
        return false;
    in.u32();  // file size: the rows are checked against the real one
    in.u32();  // reserved
    h.dataOffset = in.u32();
    h.infoSize = in.u32();
    h.width = in.i32();
    h.height = in.i32();
    in.u16();  // planes
    h.bitCount = in.u16();
    h.compression = in.u32();
    in.u32();  // image size
    in.i32();
    in.i32();
    h.coloursUsed = in.u32();
    in.u32();
    // Later header versions begin like the 40-byte one; an older, shorter one we do not read.
    return in.ok() && h.infoSize >= kInfoHeaderSize;
}

}  // namespace

bool Img32::LoadScaled(const std::string& path, int width, int height)
{
    CImageLoad loader;
    if (!loader.Load(path))
        return false;
    Img32 fresh;
    // The renderer writes every pixel of the target.
    if (!imaging::pictureSizeAllowed(width, height) || !fresh.CreateForWriting(width, height))
        return false;
    if (loader.RenderPixels(viewOf(fresh)) != CImageLoad::kRenderOk) {
        fresh.Free();
        return false;
    }
    Free();
    *this = std::move(fresh);
    return true;
}

bool Img32::LoadAny(const std::string& path)
{
    auto source = imaging::PictureSource::openFile(path);
    if (!source)
        return false;
    Img32 fresh;
    return takeDecode(*this, fresh, bool(imaging::decodePicture(*source, 0, 0, allocateInto(fresh))));
}

bool Img32::LoadForBox(const std::string& path, int boxWidth, int boxHeight, int* ownWidth, int* ownHeight)
{
    auto source = imaging::PictureSource::openFile(path);
    if (!source)
        return false;
    // Twice the fitted product: the area average that follows has real detail to work from. A
    // box past a few megapixels (a printed page, a picture at its own size) takes the fitted size
    // itself: at that scale the detail is there, and twice it would be four times the memory.
    auto limit = [boxWidth, boxHeight](int width, int height) {
        if (boxWidth <= 0 || boxHeight <= 0)
            return imaging::PixelSize{};
        const Rect fit = FitRectKeepAspect(Rect{0, 0, boxWidth, boxHeight}, width, height);
        const int factor = 4 * int64_t(fit.width()) * fit.height() > kMostDetailPixels ? 1 : 2;
        return imaging::PixelSize{factor * fit.width(), factor * fit.height()};
    };
    Img32 fresh;
    imaging::PixelSize own;
    const bool decoded = bool(imaging::decodePictureShrunk(*source, limit, allocateInto(fresh), &own));
    return takeDecode(*this, fresh, decoded, own, ownWidth, ownHeight);
}

bool Img32::LoadFitted(const std::string& path, int boxWidth, int boxHeight, const imaging::Orientation& turn,
                       int* ownWidth, int* ownHeight)
{
    auto source = imaging::PictureSource::openFile(path);
    if (!source)
        return false;
    Img32 fresh;
    imaging::PixelSize own;
    const bool decoded = bool(imaging::decodePictureFitted(*source, {boxWidth, boxHeight, turn}, allocateInto(fresh), &own));
    return takeDecode(*this, fresh, decoded, own, ownWidth, ownHeight);
}

bool Img32::LoadBmp(const std::string& path)
{
    auto opened = platform::ByteReader::openFile(path);
    if (!opened)
        return false;
    platform::ByteReader& in = *opened;
    BmpHeader h;
    if (!readBmpHeader(in, h) || h.compression != 0 || (h.bitCount != 8 && h.bitCount != 24))
        return false;
    const int64_t rows = std::abs(int64_t(h.height));
    if (!imaging::pictureSizeAllowed(h.width, rows))
        return false;

    // Unused palette entries stay black, so every 8-bit index names a colour.
    std::array<uint32_t, 256> palette{};
    if (h.bitCount == 8) {
        const uint32_t count = h.coloursUsed == 0 ? 256 : std::min<uint32_t>(h.coloursUsed, 256);
        if (!in.seek(uint64_t(kFileHeaderSize) + h.infoSize) || !in.canRead(count, 4))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            palette[i] = in.u32() & 0x00FFFFFFu;
    }

    const uint64_t rowBytes = uint64_t(h.width) * (h.bitCount / 8);
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
    if (!in.seek(h.dataOffset) || !in.canRead(uint64_t(rows), stride))
        return false;
    Img32 fresh;
    if (!fresh.Create(h.width, int(rows)))
        return false;
    std::vector<uint8_t> line(static_cast<size_t>(stride));
    for (int64_t k = 0; k < rows; ++k) {
        if (!in.bytes(line.data(), line.size())) {
            fresh.Free();
            return false;
        }
        // A positive height stores the bottom row first.
        uint32_t* out = fresh.row(int(h.height > 0 ? rows - 1 - k : k));
        const uint8_t* p = line.data();
        if (h.bitCount == 8) {
            for (int x = 0; x < h.width; ++x)
                out[x] = palette[p[x]];
        } else {
            for (int x = 0; x < h.width; ++x, p += 3)
                out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
    }
    Free();
    *this = std::move(fresh);
    return true;
}

namespace {

platform::Result<std::vector<uint8_t>> encodeIcon(const Img32& img)
{
    if (img.width() <= imaging::kMaxIconSide && img.height() <= imaging::kMaxIconSide)
        return imaging::encodeIco(img.pixels(), img.width(), img.height());
    const Rect fit = FitRectKeepAspect(Rect{0, 0, imaging::kMaxIconSide, imaging::kMaxIconSide}, img.width(),
                                       img.height());
    std::vector<uint32_t> icon(size_t(fit.width()) * size_t(fit.height()));
    imaging::scaleByArea(viewOf(img), imaging::PixelView{icon.data(), fit.width(), fit.height()});
    return imaging::encodeIco(icon.data(), fit.width(), fit.height());
}

platform::Result<std::vector<uint8_t>> encodeAs(const Img32& img, int format)
{
    switch (format) {
    case Img32::kFormatBmp: return imaging::encodeBmp24(img.pixels(), img.width(), img.height());
    case Img32::kFormatEmf:
    case Img32::kFormatWmf: return platform::fail("no metafile encoder");
    case Img32::kFormatPng: return imaging::encodeWithQt(img.pixels(), img.width(), img.height(), "png");
    case Img32::kFormatGif: return imaging::encodeGif(img.pixels(), img.width(), img.height());
    case Img32::kFormatTiff: return imaging::encodeWithQt(img.pixels(), img.width(), img.height(), "tiff");
    case Img32::kFormatIco: return encodeIcon(img);
    default: return imaging::encodeJpeg(img.pixels(), img.width(), img.height());  // kFormatJpeg and the rest
    }
}

}  // namespace

bool Img32::SaveAs(const std::string& path, int format) const { return Save(path, format).ok(); }

platform::Status Img32::Save(const std::string& path, int format) const
{
    if (!hasPixels() || width() <= 0 || height() <= 0)
        return platform::fail("no picture to save");
    auto bytes = encodeAs(*this, format);
    if (!bytes)
        return platform::fail(bytes.error());
    return platform::saveFileAtomically(path, *bytes);
}
