#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/formats/Orientation.h"
#include "platform/Geometry.h"
#include "platform/Result.h"

namespace platform {
class DeviceContext;
}

// The header that describes an image's pixels to the drawing and file code: a bottom-up
// (positive height), uncompressed 32-bit bitmap.
struct BitmapHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};

// A 32-bit picture whose pixels the code reads and writes directly: pixel (x, row r) is the word
// pixels()[r * width + x], 0x00RRGGBB, rows back to back. Pictures loaded from files keep their
// top row in row 0; the device context (GetDC) sees row 0 as the bottom row.
//
// The destructor releases nothing on purpose: owners call Free. Shallow copies (ShallowCopy)
// share one pixel block, and Free on any holder frees it for all of them: the others then see
// null pixels, never freed memory. A block that no holder freed goes when its last holder does.
// Nothing derives from it (nor from Img16 and ImgSAT32): every collection item holds several,
// and a table pointer in each would only make a loaded collection larger.
class Img32 final {
public:
    Img32() = default;
    // Over the caller's buffer, which the image never frees; such an image has no device context.
    Img32(int width, int height, uint32_t* pixels);
    // Deep copy; an empty source gives an empty image.
    Img32(const Img32& other);
    Img32(Img32&& other) noexcept;
    Img32& operator=(Img32&& other) noexcept;
    // Assignment would hide whether pixels are shared: say ShallowCopy or CopyFromImage.
    Img32& operator=(const Img32&) = delete;
    ~Img32();

    // A zero-filled picture of that size, replacing what this holder had (shallow copies of the
    // old block keep it). Returns false and leaves null pixels when the size is not positive or
    // the memory cannot be had.
    bool Create(int width, int height);
    // As Create, for a caller that writes every pixel itself (a decoder): the pixels are not
    // cleared first.
    bool CreateForWriting(int width, int height);
    // Frees the pixels and the device context for every holder; width and height stay.
    void Free();
    // Deletes only the cached device context.
    void ReleaseDC();
    // The cached device context, made on first use; null for an external buffer or no pixels.
    platform::DeviceContext* GetDC();

    void Clear();
    void Fill(uint32_t value);
    // Create at the source's size, then copy its pixels.
    bool CopyFromImage(const Img32& source);
    // From now on both images name one pixel block (and one device context).
    void ShallowCopy(const Img32& source);
    // The same shallow copy of the display image or the full image a collection item holds
    // (written against the item's fields, so the imaging layer needs no collection types).
    template <typename Item>
    void AttachAssetDisplay(const Item& item)
    {
        ShallowCopy(item.displayImage);
    }
    template <typename Item>
    void AttachAssetFull(const Item& item)
    {
        ShallowCopy(item.fullImage());
    }

    // Rows reversed; a new block replaces the old one, which is freed for every holder.
    void FlipVertical();
    // Quarter turns by 0, 90, 180 or 270 degrees, as FlipVertical replacing the block. 90 takes
    // new (column j, row i) from old (column width - 1 - i, row j).
    void RotateBy(int degrees);

    // Nearest-pixel scaling in 16.16 fixed point with 64-bit intermediates.
    // The source rectangle scaled over the whole of this image; samples outside the source are 0.
    void ScaleRectFrom(const Img32& source, const platform::Rect& sourceRect);
    // The whole source scaled into targetRect of this image, clipped to this image.
    void StretchInto(const platform::Rect& targetRect, const Img32& source);
    // The whole source scaled over the whole of this image (a plain copy at equal sizes).
    void Resize(const Img32& source);
    // The source scaled into the aspect-fitted rectangle of this image; the rest is untouched.
    void StretchFit(const Img32& source);

    // Picture files. Each loader puts the file's top row into row 0, zeroes the fourth byte, and
    // leaves the image as it was when it fails. The format is told by the file's content; the
    // file is read as the picture is decoded, never held whole.
    // The picture stretched to exactly width x height (a JPEG is shrunk while decoding).
    bool LoadScaled(const std::string& path, int width, int height);
    // The picture at its own size; refused where it is more than its file may be held whole at
    // (imaging::wholePictureAllowance, and what its decode holds beside it).
    bool LoadAny(const std::string& path);
    // The picture at the smallest of the scales 1, 1/2, 1/4 and 1/8 that still leaves at least
    // twice the size it has when fitted into boxWidth x boxHeight (the fitted size itself for a
    // box of more than four megapixels), a JPEG shrunk by its decoder, any other picture reduced
    // by area as it is read; then reduced by area to that least size where the scale left more
    // than four megapixels and twice its pixels, and to what the file's bytes allow
    // (imaging::reducedPictureAllowance): what a thumbnail or a display image of that box is
    // rendered from. ownWidth and ownHeight receive the picture's size in its file.
    bool LoadForBox(const std::string& path, int boxWidth, int boxHeight, int* ownWidth, int* ownHeight);
    // The picture resampled into the rectangle that fits it into boxWidth x boxHeight once the
    // quarter turns and mirrors of `turn` are applied, by the boxes of that turned picture
    // (imaging::decodePictureFitted): delivered unturned, the turn applied to it gives what
    // resampling the whole picture turned gives. At its own size where the fit does not shrink
    // it; smaller than the fit where its file's bytes allow less. ownWidth and ownHeight receive
    // the picture's size in its file, unturned.
    bool LoadFitted(const std::string& path, int boxWidth, int boxHeight, const imaging::Orientation& turn,
                    int* ownWidth, int* ownHeight);
    // An uncompressed 8- or 24-bit Windows bitmap.
    bool LoadBmp(const std::string& path);
    // The format numbers SaveAs takes (and callers store); any other number writes JPEG.
    enum FileFormat : int {
        kFormatBmp = 1,
        kFormatEmf = 2,
        kFormatWmf = 3,
        kFormatJpeg = 4,
        kFormatPng = 5,
        kFormatGif = 6,
        kFormatTiff = 7,
        kFormatIco = 9,  // fitted into 256 x 256
    };
    // Writes row 0 as the file's top row in the format of that number. False, and no file,
    // when the format has no encoder here (EMF, WMF) or writing fails. The image is not changed.
    bool SaveAs(const std::string& path, int format) const;
    // The same, saying why a save failed (the system's words where the disk refused it).
    platform::Status Save(const std::string& path, int format) const;

    // Block copies, clipped to both images.
    static void CopyRows(const Img32& source, int sourceX, int sourceRow, Img32& target, int targetX, int targetRow,
                         int width, int rows);
    // Skips source pixels whose red, green and blue equal the key's (the fourth byte is ignored).
    static void CopyKeyed(const Img32& source, int sourceX, int sourceRow, Img32& target, int targetX, int targetRow,
                          int width, int rows, uint32_t key);
    // A window of the source of the target's size from the origin; outside the source: fill.
    static void CopyClipped(const Img32& source, Img32& target, int originX, int originRow, uint32_t fill);

    uint32_t* pixels() const;
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasPixels() const { return pixels() != nullptr; }
    bool isExternal() const;
    // The bitmap header the image describes itself with (all zero for an external buffer or an
    // image never created); worked out from its size, not kept in every image.
    BitmapHeader header() const;
    int64_t pixelCount() const { return int64_t(m_width) * m_height; }
    uint32_t* row(int r) const { return pixels() + int64_t(r) * m_width; }
    uint32_t pixel(int x, int r) const { return row(r)[x]; }
    void setPixel(int x, int r, uint32_t value) { row(r)[x] = value; }
    bool sharesPixelsWith(const Img32& other) const { return m_block && m_block == other.m_block; }
    // Frees the old block (for every holder) and takes over the fresh image's: how operations
    // that build a new picture move it into this one.
    void replaceWith(Img32&& fresh);

private:
    struct Block;
    bool createBlock(int width, int height, bool zeroed);

    std::shared_ptr<Block> m_block;
    int m_width = 0;
    int m_height = 0;
    // Made by Create (or a shallow copy of one): has a bitmap header.
    bool m_described = false;
};

// The largest rectangle of the picture's aspect centred in the given one, at least 1 x 1.
platform::Rect FitRectKeepAspect(const platform::Rect& rect, int pictureWidth, int pictureHeight);

class Img16;
// Packs every pixel to 5-6-5 (the top bits of each channel, no rounding).
void Convert32To16(const Img32& source, Img16& target);
// Widens every pixel; the low bits of each channel are zero.
void Convert16To32(const Img16& source, Img32& target);

inline constexpr uint16_t pack565(uint32_t p)
{
    return uint16_t(((p >> 19) << 11) | (((p >> 10) & 0x3F) << 5) | ((p >> 3) & 0x1F));
}

inline constexpr uint32_t unpack565(uint16_t v)
{
    return (uint32_t(v >> 11) << 19) | (uint32_t((v >> 5) & 0x3F) << 10) | (uint32_t(v & 0x1F) << 3);
}
