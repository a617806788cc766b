#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class ByteReader;
}

// A 16-bit 5-6-5 picture (red in bits 15-11, green 10-5, blue 4-0), width x height words with
// no padding: the thumbnail record of the thumbnail database. It owns its pixel block; FreePixels
// releases it, and so does the destructor when nobody did.
class Img16 final {
public:
    Img16() = default;
    // Deep copy; an empty source gives an empty image.
    Img16(const Img16& other);
    Img16(Img16&& other) noexcept;
    Img16& operator=(Img16&& other) noexcept;
    // Assignment would hide a pixel copy: say CopyTo.
    Img16& operator=(const Img16&) = delete;
    ~Img16();

    // A zero-filled block of width x height words, replacing the old one.
    bool Allocate(int width, int height);
    // Allocates width x height x 2 bytes and reads them; true only when all of them were there.
    // A short read leaves the block allocated (and zero-filled).
    bool Read(int width, int height, platform::ByteReader& reader);
    // Deep copy of the source's size and pixels into this image.
    void CopyTo(const Img16& source);
    void FreePixels();

    uint16_t* pixels() const { return m_pixels.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int64_t byteCount() const { return int64_t(m_width) * m_height * 2; }
    uint16_t pixel(int x, int row) const { return m_pixels[int64_t(row) * m_width + x]; }

private:
    std::unique_ptr<uint16_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
};
