/*
 * Encodes 0x00RRGGBB pixels, given top row first, into in-memory BMP, ICO and GIF files. The BMP
 * and ICO writers share one info header, write rows bottom row first through a ByteWriter into a
 * MemorySink, and force opaque output. The GIF writer first tries to give each distinct colour its
 * own palette slot and falls back to giflib's quantizer when there are more than 256 colours. It
 * then streams index rows through an EGif handle whose output callback appends to a vector.
 */
#include "imaging/formats/PictureWriters.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/ByteStream.h"

namespace imaging {

namespace {

constexpr int kBitmapFileHeaderSize = 14;
constexpr int kBitmapInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// The two trailing zeros are the palette counts, which neither writer uses.
void writeInfoHeader(platform::ByteWriter& w, int width, int height, uint16_t bitCount, uint32_t imageSize)
{
    w.u32(kBitmapInfoHeaderSize);
    w.i32(width);
    w.i32(height);
    w.u16(1);  // planes
    w.u16(bitCount);
    w.u32(0);  // uncompressed
    w.u32(imageSize);
    w.i32(kPixelsPerMetre);
    w.i32(kPixelsPerMetre);
    w.u32(0);
    w.u32(0);
}

}  // namespace

std::vector<uint8_t> encodeBmp24(const uint32_t* pixels, int width, int height)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint64_t imageSize = uint64_t(stride) * uint32_t(height);
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    w.u8('B');
    w.u8('M');
    w.u32(uint32_t(kBitmapFileHeaderSize + kBitmapInfoHeaderSize + imageSize));
    w.u32(0);
    // The pixel data starts right after the 14-byte file header and the 40-byte info header.
    w.u32(kBitmapFileHeaderSize + kBitmapInfoHeaderSize);
    writeInfoHeader(w, width, height, 24, uint32_t(imageSize));
    // The line starts zeroed and only its first width * 3 bytes are rewritten, so the padding
    // stays zero in every row.
    std::vector<uint8_t> line(stride, 0);
    for (int r = height - 1; r >= 0; --r) {  // bottom row first
        const uint32_t* in = pixels + int64_t(r) * width;
        for (int x = 0; x < width; ++x) {
            // Each pixel is stored blue, green, red.
            line[size_t(x) * 3] = uint8_t(in[x]);
            line[size_t(x) * 3 + 1] = uint8_t(in[x] >> 8);
            line[size_t(x) * 3 + 2] = uint8_t(in[x] >> 16);
        }
        w.bytes(line.data(), line.size());
    }
    return sink.take();
}

platform::Result<std::vector<uint8_t>> encodeIco(const uint32_t* pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide)
        return platform::fail("an icon is at most 256 x 256 pixels");
    // The mask has one bit per pixel, with rows rounded up to 32 bits: a width of 40 gives 8
    // bytes.
    const uint32_t maskStride = ((uint32_t(width) + 31) / 32) * 4;
    const uint32_t imageBytes = uint32_t(width) * uint32_t(height) * 4 + maskStride * uint32_t(height);
    const uint32_t entryBytes = kBitmapInfoHeaderSize + imageBytes;
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    w.u16(0);
    w.u16(1);  // icon
    w.u16(1);  // one image
    // The directory's one-byte sides write 256 as 0.
    w.u8(uint8_t(width == 256 ? 0 : width));
    w.u8(uint8_t(height == 256 ? 0 : height));
    w.u8(0);  // no palette
    w.u8(0);
    w.u16(1);   // planes
    w.u16(32);  // bits
    w.u32(entryBytes);
    // The image data follows the 6-byte directory header and its single 16-byte entry.
    w.u32(6 + 16);
    // The bitmap of an icon counts the AND mask's rows in its height.
    writeInfoHeader(w, width, height * 2, 32, imageBytes);
    for (int r = height - 1; r >= 0; --r) {
        const uint32_t* in = pixels + int64_t(r) * width;
        for (int x = 0; x < width; ++x)
            w.u32(in[x] | 0xFF000000u);  // fully opaque
    }
    const std::vector<uint8_t> maskLine(maskStride, 0);
    for (int r = 0; r < height; ++r)
        w.bytes(maskLine.data(), maskLine.size());
    return sink.take();
}

namespace {

int appendToVector(GifFileType* gif, const GifByteType* data, int length)
{
    // UserData is the vector given to EGifOpen; reporting the full length tells giflib the write
    // succeeded.
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct ColourMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The picture's own palette when it has at most 256 colours.
bool exactPalette(const uint32_t* pixels, int64_t count, ColorMapObject* map, std::vector<GifByteType>& indexes)
{
    // Slots are numbered in the order colours are first seen.
    std::unordered_map<uint32_t, int> slots;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t rgb = pixels[i] & 0x00FFFFFFu;
        auto [it, added] = slots.try_emplace(rgb, int(slots.size()));
        if (added) {
            // The 257th distinct colour aborts, leaving indexes and map partly written.
            if (slots.size() > 256)
                return false;
            map->Colors[it->second] = {GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)};
        }
        // A slot index is at most 255, so it fits a GIF index byte.
        indexes[size_t(i)] = GifByteType(it->second);
    }
    return true;
}

bool quantizedPalette(const uint32_t* pixels, int width, int height, ColorMapObject* map,
                      std::vector<GifByteType>& indexes)
{
    const size_t count = size_t(width) * size_t(height);
    // The quantizer takes separate red, green and blue planes.
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (size_t i = 0; i < count; ++i) {
        red[i] = GifByteType(pixels[i] >> 16);
        green[i] = GifByteType(pixels[i] >> 8);
        blue[i] = GifByteType(pixels[i]);
    }
    // Holds the number of colours asked of the quantizer, which may write back how many it used.
    int colours = 256;
    return GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, red.data(), green.data(), blue.data(),
                             indexes.data(), map->Colors)
        == GIF_OK;
}

}  // namespace

platform::Result<std::vector<uint8_t>> encodeGif(const uint32_t* pixels, int width, int height)
{
    // GIF sides are 16-bit fields.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return platform::fail("GIF sides are at most 65535 pixels");
    std::unique_ptr<ColorMapObject, ColourMapFree> map(GifMakeMapObject(256, nullptr));
    if (!map)
        return platform::fail("no memory for a GIF palette");
    std::vector<GifByteType> indexes(size_t(width) * size_t(height));
    if (!exactPalette(pixels, int64_t(indexes.size()), map.get(), indexes)) {
        // Clears any entries the failed exact pass wrote, so slots the quantizer leaves unset are
        // black rather than stale.
        std::fill_n(map->Colors, 256, GifColorType{0, 0, 0});
        if (!quantizedPalette(pixels, width, height, map.get(), indexes))
            return platform::fail("GIF colour reduction failed");
    }

    std::vector<uint8_t> out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, appendToVector, &error));
    if (!gif)
        return platform::fail("GIF writer could not start");
    EGifSetGifVersion(gif.get(), true);
    // The screen uses an 8-bit colour resolution, background index 0 and the global palette; the
    // image covers the screen, is not interlaced and has no local palette.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) != GIF_OK
        || EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK)
        return platform::fail("GIF header could not be written");
    for (int r = 0; r < height; ++r) {
        if (EGifPutLine(gif.get(), indexes.data() + size_t(r) * size_t(width), width) != GIF_OK)
            return platform::fail("GIF data could not be written");
    }
    // Released so the deleter does not close the handle a second time; this close's result alone
    // decides whether the file is finished.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) != GIF_OK)
        return platform::fail("GIF could not be finished");
    return out;
}

}  // namespace imaging
