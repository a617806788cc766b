#pragma once

#include <cstdint>

namespace platform {

// Two ways of writing a colour as one 32-bit word, and the mistake the screens would make
// without a type for each:
//  - a pixel value, as image buffers and window surfaces hold it: 0x00RRGGBB, a plain uint32_t;
//  - a colour reference, as drawing calls and the screens' settings take it: 0x00BBGGRR.
// A colour reference is its own type, so a pixel never passes for one (or the other way round)
// without pixelFromColourRef / colourRefFromPixel saying so.
struct ColourRef {
    uint32_t value = 0;  // 0x00BBGGRR

    constexpr ColourRef() = default;
    constexpr explicit ColourRef(uint32_t bgr) : value(bgr) {}

    constexpr int red() const { return int(value & 0xFF); }
    constexpr int green() const { return int((value >> 8) & 0xFF); }
    constexpr int blue() const { return int((value >> 16) & 0xFF); }

    friend constexpr bool operator==(ColourRef, ColourRef) = default;
};

constexpr ColourRef colourRef(int red, int green, int blue)
{
    return ColourRef(uint32_t(red & 0xFF) | (uint32_t(green & 0xFF) << 8) | (uint32_t(blue & 0xFF) << 16));
}

// A pixel value (0x00RRGGBB) from its channels.
constexpr uint32_t pixelRgb(int red, int green, int blue)
{
    return (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
}

constexpr uint32_t pixelFromColourRef(ColourRef c) { return pixelRgb(c.red(), c.green(), c.blue()); }

constexpr ColourRef colourRefFromPixel(uint32_t p)
{
    return colourRef(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

}  // namespace platform
