/*
 * Manages 32-bit pixel images whose pixels live in a shared Block: shallow copies share the pixels
 * and a device context made on first use, while deep copies allocate their own. Create and
 * CreateForWriting replace the block. FlipVertical and RotateBy build a new image and swap it in
 * through replaceWith. The stretch routines step through the source in 16.16 fixed point, and the
 * block copies clip to both images. The free functions fit a rectangle to a picture's aspect and
 * convert to and from the 5-6-5 thumbnail format.
 */
#include "imaging/Img32.h"

#include <algorithm>
#include <cstring>

#include "imaging/Img16.h"
#include "platform/DeviceContext.h"
#include "platform/Memory.h"

using platform::Rect;

namespace {

// Returns null for a side that is not positive, or for a byte count over half the size range. The
// count is worked out in 64 bits, so width x height x 4 cannot overflow. zeroed asks for a cleared
// block.
uint32_t* allocatePixels(int width, int height, bool zeroed)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    return static_cast<uint32_t*>(platform::allocateBlock(size_t(bytes), zeroed));
}

void freePixels(uint32_t* p) { platform::freeBlock(p); }

}  // namespace

// One pixel block and its device context, shared by an image and its shallow copies.
struct Img32::Block {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // External pixels belong to the caller: release drops the context but leaves such pixels
    // unfreed.
    bool external = false;
    std::unique_ptr<platform::DeviceContext> dc;

    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { release(); }

    void release()
    {
        // The context is dropped before the pixels it draws on are freed.
        dc.reset();
        if (!external)
            freePixels(pixels);
        pixels = nullptr;
        external = false;
    }
};

// Wraps pixels the caller owns, without copying them. GetDC gives such an image no context, and
// its Free never frees the pixels.
Img32::Img32(int width, int height, uint32_t* pixels) : m_width(width), m_height(height)
{
    m_block = std::make_shared<Block>();
    m_block->pixels = pixels;
    m_block->width = width;
    m_block->height = height;
    m_block->external = true;
}

// The copy constructor makes a deep copy; a source without pixels leaves this image empty.
Img32::Img32(const Img32& other)
{
    if (other.hasPixels())
        CopyFromImage(other);
}

// The moved-from image keeps no block and is left with zero sizes.
Img32::Img32(Img32&& other) noexcept
    : m_block(std::move(other.m_block)), m_width(other.m_width), m_height(other.m_height), m_described(other.m_described)
{
    other.m_width = other.m_height = 0;
    other.m_described = false;
}

Img32& Img32::operator=(Img32&& other) noexcept
{
    if (this != &other) {
        m_block = std::move(other.m_block);
        m_width = other.m_width;
        m_height = other.m_height;
        m_described = other.m_described;
        other.m_width = other.m_height = 0;
        other.m_described = false;
    }
    return *this;
}

Img32::~Img32() = default;

bool Img32::Create(int width, int height) { return createBlock(width, height, true); }

bool Img32::CreateForWriting(int width, int height) { return createBlock(width, height, false); }

bool Img32::createBlock(int width, int height, bool zeroed)
{
    // Dropping the old block frees it only when no shallow copy still shares it. The sizes and
    // m_described are set before allocating, so after a failed Create the image still describes
    // the size that was asked for, with null pixels.
    m_block.reset();
    m_width = width;
    m_height = height;
    m_described = true;

    uint32_t* p = allocatePixels(width, height, zeroed);
    if (!p)
        return false;
    m_block = std::make_shared<Block>();
    m_block->pixels = p;
    m_block->width = width;
    m_block->height = height;
    return true;
}

void Img32::Free()
{
    // The shared block is emptied before this image drops it, so every shallow copy sharing it
    // sees null pixels afterwards.
    if (m_block)
        m_block->release();
    m_block.reset();
}

void Img32::ReleaseDC()
{
    if (m_block)
        m_block->dc.reset();
}

platform::DeviceContext* Img32::GetDC()
{
    // External blocks and blocks without pixels get no context. Otherwise one context is made on
    // the first call and shared by all shallow copies until ReleaseDC or Free.
    if (!m_block || m_block->external || !m_block->pixels)
        return nullptr;
    if (!m_block->dc)
        m_block->dc = std::make_unique<platform::DeviceContext>(m_block->pixels, m_block->width, m_block->height);
    return m_block->dc.get();
}

BitmapHeader Img32::header() const
{
    BitmapHeader h;
    // An image never given a size through Create returns the default header.
    if (!m_described)
        return h;
    h.headerSize = 40;
    h.width = m_width;
    h.height = m_height;
    h.planes = 1;
    h.bitCount = 32;
    h.xPelsPerMeter = 2000;
    h.yPelsPerMeter = 2000;
    return h;
}

uint32_t* Img32::pixels() const { return m_block ? m_block->pixels : nullptr; }

bool Img32::isExternal() const { return m_block && m_block->external; }

void Img32::Clear()
{
    if (uint32_t* p = pixels())
        std::memset(p, 0, size_t(pixelCount()) * 4);
}

void Img32::Fill(uint32_t value)
{
    if (uint32_t* p = pixels())
        std::fill_n(p, pixelCount(), value);
}

bool Img32::CopyFromImage(const Img32& source)
{
    // Read the source before Create drops our block: the source may be a shallow copy of us.
    const std::shared_ptr<Block> keep = source.m_block;
    if (!Create(source.m_width, source.m_height))
        return false;
    // keep still holds the old block, so the source pixels survive Create even when the source
    // shared this image's block.
    if (const uint32_t* s = keep ? keep->pixels : nullptr)
        std::memcpy(pixels(), s, size_t(pixelCount()) * 4);
    return true;
}

void Img32::ShallowCopy(const Img32& source)
{
    // After this both images use one block: writes through either show in both, and Free on either
    // empties both.
    m_block = source.m_block;
    m_width = source.m_width;
    m_height = source.m_height;
    m_described = source.m_described;
}

void Img32::replaceWith(Img32&& fresh)
{
    // Free empties the shared block first, so shallow copies of the old picture lose their pixels;
    // they do not go on holding the old picture.
    Free();
    *this = std::move(fresh);
}

void Img32::FlipVertical()
{
    const uint32_t* src = pixels();
    if (!src)
        return;
    Img32 flipped;
    if (!flipped.Create(m_width, m_height))
        return;
    const size_t rowBytes = size_t(m_width) * 4;
    // Row r goes to row h - 1 - r: with h = 3, row 0 lands in row 2 and row 1 stays where it is.
    for (int r = 0; r < m_height; ++r)
        std::memcpy(flipped.row(m_height - 1 - r), src + int64_t(r) * m_width, rowBytes);
    replaceWith(std::move(flipped));
}

void Img32::RotateBy(int degrees)
{
    const uint32_t* src = pixels();
    if (!src || (degrees != 90 && degrees != 180 && degrees != 270))
        return;
    const int w = m_width;
    const int h = m_height;
    Img32 turned;
    // 90 and 270 degrees swap the sides, so a w x h picture becomes h wide and w tall; 180 keeps
    // the size.
    if (!(degrees == 180 ? turned.Create(w, h) : turned.Create(h, w)))
        return;
    uint32_t* dst = turned.pixels();
    if (degrees == 180) {
        const int64_t n = pixelCount();
        // 180 degrees is the pixel sequence reversed: the last pixel of the last row becomes the
        // first pixel of the first row.
        for (int64_t k = 0; k < n; ++k)
            dst[k] = src[n - 1 - k];
    } else if (degrees == 90) {
        // new (j, i) = old (w - 1 - i, j): walk the old image row by row for cache-friendly reads.
        for (int j = 0; j < h; ++j) {
            const uint32_t* s = src + int64_t(j) * w;
            for (int i = 0; i < w; ++i)
                dst[int64_t(i) * h + j] = s[w - 1 - i];
        }
    } else {
        // new (j, i) = old (i, h - 1 - j).
        for (int j = 0; j < h; ++j) {
            const uint32_t* s = src + int64_t(h - 1 - j) * w;
            for (int i = 0; i < w; ++i)
                dst[int64_t(i) * h + j] = s[i];
        }
    }
    replaceWith(std::move(turned));
}

void Img32::ScaleRectFrom(const Img32& source, const Rect& r)
{
    uint32_t* dst = pixels();
    const uint32_t* src = source.pixels();
    if (!dst || !src || m_width <= 0 || m_height <= 0)
        return;
    // The steps are source pixels per target pixel in 16.16 fixed point. A rectangle 100 wide read
    // into 50 target columns steps 2 << 16, so target column j reads source column left + 2j.
    const int64_t stepX = ((int64_t(r.right) - r.left) << 16) / m_width;
    const int64_t stepY = ((int64_t(r.bottom) - r.top) << 16) / m_height;
    const int64_t startX = int64_t(r.left) << 16;
    for (int k = 0; k < m_height; ++k) {
        uint32_t* out = dst + int64_t(k) * m_width;
        const int64_t sy = (int64_t(r.top) << 16) + k * stepY;
        // Target rows whose source row falls outside the source are filled with 0, and so are such
        // columns on the next line.
        if (sy < 0 || (sy >> 16) >= source.m_height) {
            std::fill_n(out, m_width, 0u);
            continue;
        }
        const uint32_t* in = src + (sy >> 16) * source.m_width;
        int64_t sx = startX;
        for (int j = 0; j < m_width; ++j, sx += stepX)
            out[j] = (sx < 0 || (sx >> 16) >= source.m_width) ? 0u : in[sx >> 16];
    }
}

void Img32::StretchInto(const Rect& r, const Img32& source)
{
    uint32_t* dst = pixels();
    const uint32_t* src = source.pixels();
    if (!dst || !src || r.top >= r.bottom || r.left >= r.right)
        return;
    // The steps are source pixels per target pixel in 16.16 fixed point: 200 source columns into a
    // rectangle 100 wide step 2 << 16.
    const int64_t stepX = (int64_t(source.m_width) << 16) / (int64_t(r.right) - r.left);
    const int64_t stepY = (int64_t(source.m_height) << 16) / (int64_t(r.bottom) - r.top);
    const int firstCol = std::max(r.left, 0);
    const int endCol = std::min(r.right, m_width);
    // Only the columns inside this image are written. startX moves the source position past the
    // columns clipped off the left edge, so left = -10 starts 10 steps in.
    const int64_t startX = r.left < 0 ? int64_t(-r.left) * stepX : 0;
    int64_t sy = 0;
    // sy advances on every rectangle row, clipped rows included, so the first visible row still
    // reads its matching source row.
    for (int row = r.top; row < r.bottom; ++row, sy += stepY) {
        if (row < 0 || row >= m_height)
            continue;
        const uint32_t* in = src + (sy >> 16) * source.m_width;
        uint32_t* out = dst + int64_t(row) * m_width;
        int64_t sx = startX;
        for (int col = firstCol; col < endCol; ++col, sx += stepX)
            out[col] = in[sx >> 16];
    }
}

void Img32::Resize(const Img32& source)
{
    uint32_t* dst = pixels();
    const uint32_t* src = source.pixels();
    if (!dst || !src || m_width <= 0 || m_height <= 0)
        return;
    // Equal sizes are copied straight across; memmove is used because the source may share this
    // image's block.
    if (m_width == source.m_width && m_height == source.m_height) {
        std::memmove(dst, src, size_t(pixelCount()) * 4);
        return;
    }
    StretchInto(Rect{0, 0, m_width, m_height}, source);
}

void Img32::StretchFit(const Img32& source)
{
    if (!pixels() || !source.pixels())
        return;
    // The picture keeps its aspect, centred in the whole image; pixels outside the fitted
    // rectangle keep what they held.
    StretchInto(FitRectKeepAspect(Rect{0, 0, m_width, m_height}, source.m_width, source.m_height), source);
}

namespace {

// Clips a block copy to both images; false when nothing is left.
bool clipBlock(int sw, int sh, int& sx, int& sy, int tw, int th, int& tx, int& ty, int& w, int& rows)
{
    // shift moves both start points forward by as much as the more negative of them lies below 0,
    // and shortens the length to match: sx = -3, tx = 1, w = 10 becomes sx = 0, tx = 4, w = 7.
    auto shift = [&](int& a, int& b, int& n) {
        const int lo = std::max({0, -a, -b});
        a += lo;
        b += lo;
        n -= lo;
    };
    shift(sx, tx, w);
    shift(sy, ty, rows);
    // The length is then cut to what is left in both images, so the copy never reads or writes
    // past either edge.
    w = std::min({w, sw - sx, tw - tx});
    rows = std::min({rows, sh - sy, th - ty});
    return w > 0 && rows > 0;
}

// The rows of a block copy clipped to both images, each given to copyRow as (source pixels,
// target pixels, width). Within one picture a copy downward runs from the last row, so no row
// is overwritten unread.
template <typename CopyRow>
void forEachBlockRow(const Img32& source, int sx, int sy, Img32& target, int tx, int ty, int w, int rows,
                     CopyRow copyRow)
{
    if (!source.pixels() || !target.pixels() ||
        !clipBlock(source.width(), source.height(), sx, sy, target.width(), target.height(), tx, ty, w, rows))
        return;
    // Rows run last to first only when both images share one block and the target lies lower,
    // which keeps an overlapping downward copy from reading rows it has already overwritten.
    const bool backward = source.pixels() == target.pixels() && ty > sy;
    for (int n = 0; n < rows; ++n) {
        const int i = backward ? rows - 1 - n : n;
        copyRow(source.row(sy + i) + sx, target.row(ty + i) + tx, w);
    }
}

}  // namespace

void Img32::CopyRows(const Img32& source, int sx, int sy, Img32& target, int tx, int ty, int w, int rows)
{
    forEachBlockRow(source, sx, sy, target, tx, ty, w, rows, [](const uint32_t* in, uint32_t* out, int n) {
        std::memmove(out, in, size_t(n) * 4);
    });
}

void Img32::CopyKeyed(const Img32& source, int sx, int sy, Img32& target, int tx, int ty, int w, int rows,
                      uint32_t key)
{
    forEachBlockRow(source, sx, sy, target, tx, ty, w, rows, [key](const uint32_t* in, uint32_t* out, int n) {
        for (int j = 0; j < n; ++j)
            if (((in[j] ^ key) & 0x00FFFFFF) != 0)
                out[j] = in[j];
    });
}

void Img32::CopyClipped(const Img32& source, Img32& target, int originX, int originRow, uint32_t fill)
{
    const uint32_t* src = source.pixels();
    uint32_t* dst = target.pixels();
    if (!dst)
        return;
    // Target pixel (i, j) reads source row originRow + i, column originX + j. Positions outside
    // the source, or every position when the source has no pixels, get fill.
    for (int i = 0; i < target.m_height; ++i) {
        uint32_t* out = dst + int64_t(i) * target.m_width;
        const int64_t sr = int64_t(originRow) + i;
        for (int j = 0; j < target.m_width; ++j) {
            const int64_t sc = int64_t(originX) + j;
            const bool inside = src && sr >= 0 && sr < source.m_height && sc >= 0 && sc < source.m_width;
            out[j] = inside ? src[sr * source.m_width + sc] : fill;
        }
    }
}

Rect FitRectKeepAspect(const Rect& rect, int pictureWidth, int pictureHeight)
{
    const int rwi = rect.right - rect.left;
    const int rhi = rect.bottom - rect.top;
    // Nothing to fit, or nowhere to fit it: at least one pixel at the rectangle's corner.
    if (rwi <= 0 || rhi <= 0)
        return {rect.left, rect.top, rect.left + std::max(rwi, 1), rect.top + std::max(rhi, 1)};
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return rect;

    // Sizes and named intermediates are single precision; each formula runs in double.
    const float pw = float(pictureWidth);
    const float ph = float(pictureHeight);
    const float rw = float(rwi);
    const float rh = float(rhi);
    // fitWidth spans the full width and centres a height of ph x rw / pw: a 200 x 100 picture in a
    // 100 x 100 rectangle gets height 50 and margin 25, covering rows top + 25 to top + 75.
    auto fitWidth = [&](Rect& out) {
        const float fh = float(double(ph) / (double(pw) / double(rw)));
        const float my = float((double(rh) - double(fh)) * 0.5);
        const float rest = float(double(rh) - double(my));
        out = {rect.left, int(double(rect.top) + double(my)), rect.right, int(double(rect.top) + double(rest))};
        // This test fails only when the margin is negative, that is when the fitted height would
        // exceed the rectangle's; the caller then tries the other fit.
        return double(rh) - 2.0 * double(my) <= double(rh);
    };
    auto fitHeight = [&](Rect& out) {
        const float fw = float(double(pw) / (double(ph) / double(rh)));
        const float mx = float((double(rw) - double(fw)) * 0.5);
        const float rest = float(double(rw) - double(mx));
        out = {int(double(rect.left) + double(mx)), rect.top, int(double(rect.left) + double(rest)), rect.bottom};
        return double(rw) - 2.0 * double(mx) <= double(rw);
    };
    Rect fit;
    // Wider pictures try the full width first; square and taller pictures try the full height
    // first.
    if (pw > ph) {
        if (!fitWidth(fit))
            fitHeight(fit);
    } else {
        if (!fitHeight(fit))
            fitWidth(fit);
    }
    // A sliver of a picture still gets one pixel, so callers can divide by the fitted size.
    if (fit.right <= fit.left)
        fit.right = fit.left + 1;
    if (fit.bottom <= fit.top)
        fit.bottom = fit.top + 1;
    return fit;
}

void Convert32To16(const Img32& source, Img16& target)
{
    // The target is emptied first, so an empty source or a failed allocation leaves it without
    // pixels.
    target.FreePixels();
    if (!source.hasPixels() || !target.Allocate(source.width(), source.height()))
        return;
    const uint32_t* in = source.pixels();
    uint16_t* out = target.pixels();
    const int64_t n = source.pixelCount();
    for (int64_t k = 0; k < n; ++k)
        out[k] = pack565(in[k]);
}

void Convert16To32(const Img16& source, Img32& target)
{
    // An empty source returns before Create, so the target keeps whatever it held.
    if (!source.pixels() || !target.Create(source.width(), source.height()))
        return;
    const uint16_t* in = source.pixels();
    uint32_t* out = target.pixels();
    const int64_t n = int64_t(source.width()) * source.height();
    for (int64_t k = 0; k < n; ++k)
        out[k] = unpack565(in[k]);
}
