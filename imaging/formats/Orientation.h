#pragma once

namespace imaging {

// Quarter turns and mirrors taken together: which pixel of the picture as stored (width x height)
// a pixel (x, y) of the turned picture shows. With swapAxes the stored column comes from y and
// the stored row from x; flipX counts the stored column from the right, flipY the stored row from
// the bottom. Built edit by edit in the order the edits are applied, with the same turns as
// Img32::RotateBy (90: a quarter counter-clockwise of a picture stored top row first) and the
// mirror edit's left-right flip.
struct Orientation {
    bool swapAxes = false;
    bool flipX = false;
    bool flipY = false;

    // This orientation followed by a turn of 0, 90, 180 or 270 degrees.
    Orientation turned(int degrees) const;
    // This orientation followed by a mirror (left and right exchanged).
    Orientation mirrored() const;

    // The turned picture's size, of a stored picture of width x height.
    int turnedWidth(int width, int height) const { return swapAxes ? height : width; }
    int turnedHeight(int width, int height) const { return swapAxes ? width : height; }

    bool operator==(const Orientation&) const = default;
};

}  // namespace imaging
