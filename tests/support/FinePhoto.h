#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>

#include "imaging/Img32.h"

// A photo with a camera's fine grain, for the tests of pictures shown at a screen's own pixels:
// patterns that run across it at their own pitches, so that every column differs from the next
// in every stretch of rows, and any enlarging from fewer pixels shows.
namespace testsupport {

inline std::string writeFinePhoto(const std::string& path, int width, int height)
{
    Img32 photo;
    EXPECT_TRUE(photo.Create(width, height));
    for (int y = 0; y < height; ++y) {
        uint32_t* row = photo.row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t red = uint32_t(x * 37 + y * 11) & 0xFF;
            const uint32_t green = uint32_t(x * 13 + y * 29) & 0xFF;
            const uint32_t blue = uint32_t((x ^ y) * 7) & 0xFF;
            row[x] = (red << 16) | (green << 8) | blue;
        }
    }
    EXPECT_TRUE(photo.SaveAs(path, Img32::kFormatJpeg)) << path;
    photo.Free();
    return path;
}

// How many columns of the rectangle repeat the column to their left over all its rows: what a
// picture enlarged by whole pixels shows.
inline int repeatedColumns(const QImage& shown, const QRect& area)
{
    int repeated = 0;
    for (int x = area.left() + 1; x <= area.right(); ++x) {
        bool same = true;
        for (int y = area.top(); y <= area.bottom() && same; ++y)
            same = (shown.pixel(x, y) & 0xFFFFFF) == (shown.pixel(x - 1, y) & 0xFFFFFF);
        repeated += same;
    }
    return repeated;
}

// How many of every third pixel of the rectangle differ from the picture's pixel at the same
// place, the picture standing at origin.
inline int differingFrom(const QImage& shown, const QRect& area, const Img32& picture, QPoint origin)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            differing += (shown.pixel(x, y) & 0xFFFFFF) != (picture.pixel(x - origin.x(), y - origin.y()) & 0xFFFFFF);
    return differing;
}

}  // namespace testsupport
