#include "imaging/Img16.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/ByteStream.h"
#include "platform/PictureLimits.h"

// Thumbnail records hold the 16-bit words little-endian, read and written as one block.
static_assert(std::endian::native == std::endian::little);

Img16::Img16(const Img16& other) { CopyTo(other); }

Img16::Img16(Img16&& other) noexcept
    : m_pixels(std::move(other.m_pixels)), m_width(other.m_width), m_height(other.m_height)
{
    other.m_width = other.m_height = 0;
}

Img16& Img16::operator=(Img16&& other) noexcept
{
    if (this != &other) {
        m_pixels = std::move(other.m_pixels);
        m_width = other.m_width;
        m_height = other.m_height;
        other.m_width = other.m_height = 0;
    }
    return *this;
}

Img16::~Img16() = default;

bool Img16::Allocate(int width, int height)
{
    m_pixels.reset();
    m_width = width;
    m_height = height;
    // The database's thumbnails are 120 x 120; no picture of ours has a side past the limit.
    if (width <= 0 || height <= 0 || width > platform::kMaxPictureSide || height > platform::kMaxPictureSide)
        return false;
    m_pixels.reset(new (std::nothrow) uint16_t[size_t(width) * size_t(height)]());
    return m_pixels != nullptr;
}

bool Img16::Read(int width, int height, platform::ByteReader& reader)
{
    if (!Allocate(width, height))
        return false;
    // The bounded reader refuses a short block whole, so the pixels stay zero then.
    return reader.bytes(m_pixels.get(), size_t(byteCount()));
}

void Img16::CopyTo(const Img16& source)
{
    if (&source == this)
        return;
    if (!source.m_pixels) {
        FreePixels();
        m_width = m_height = 0;
        return;
    }
    if (Allocate(source.m_width, source.m_height))
        std::memcpy(m_pixels.get(), source.m_pixels.get(), size_t(byteCount()));
}

void Img16::FreePixels() { m_pixels.reset(); }
