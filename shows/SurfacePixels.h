#pragma once

#include <cstdint>

#include "platform/Geometry.h"

class Img32;
class QImage;

namespace shows {

// Plain pixel work on a window surface (a top-down RGB32 picture), clipped to it, in logical
// pixels: on a surface of more device pixels a picture is enlarged smoothly onto them. Pixels
// are 0x00RRGGBB; the surface keeps its fourth byte opaque.

// The part `from` of a picture whose row 0 is its top row, with its top-left corner at `to`.
void copyToSurface(QImage& surface, const Img32& picture, const platform::Rect& from, platform::Point to);
// The same for a picture that holds the surface's device pixels of the logical rectangle area
// (a board drawn at the screen's own resolution): from is in the area's logical pixels, from its
// top-left corner. A picture of the area's logical size is copied as copyToSurface does.
void copyAreaToSurface(QImage& surface, const Img32& picture, const platform::Rect& area, const platform::Rect& from,
                       platform::Point to);
void fillSurface(QImage& surface, const platform::Rect& rect, uint32_t pixel);

}  // namespace shows
