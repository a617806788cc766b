#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/Img32.h"

namespace testsupport {

inline constexpr uint32_t kRed = 0x00FF0000;
inline constexpr uint32_t kGreen = 0x0000FF00;
inline constexpr uint32_t kBlue = 0x000000FF;
inline constexpr uint32_t kWhite = 0x00FFFFFF;

// A picture whose pixel (x, row) is f(x, row).
inline Img32 makeImage(int width, int height, const std::function<uint32_t(int, int)>& f)
{
    Img32 img;
    img.Create(width, height);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, r, f(x, r));
    return img;
}

inline Img32 solidImage(int width, int height, uint32_t value)
{
    return makeImage(width, height, [value](int, int) { return value; });
}

// The orientation fixture: a red top row (row 0), a blue bottom row, grey between.
inline Img32 orientationFixture(int width, int height)
{
    return makeImage(width, height, [height](int, int r) {
        return r == 0 ? kRed : r == height - 1 ? kBlue : 0x00808080u;
    });
}

inline std::vector<uint32_t> pixelsOf(const Img32& img)
{
    if (!img.hasPixels())
        return {};
    return std::vector<uint32_t>(img.pixels(), img.pixels() + img.pixelCount());
}

}  // namespace testsupport
