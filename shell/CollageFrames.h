#pragma once

#include "platform/Geometry.h"

// The main screen's collage: four picture frames drawn in "TOCGalleryFrames.bmp", into whose
// openings four pictures of the collection are mapped. The data generator draws the frames
// around these openings; the main screen maps the pictures into them.
namespace shell {

// Where the frames picture is shown on the main screen, and its size.
inline constexpr int kCollageLeft = 220;
inline constexpr int kCollageTop = 175;
inline constexpr int kCollageWidth = 750;
inline constexpr int kCollageHeight = 200;

struct CollageFrame {
    // The opening, in the frames picture's pixels with y counted from its top edge.
    platform::Rect opening;
    // The picture's unit coordinates (x right, y down, (0,0) its top-left corner, (1,1) its
    // bottom-right one) at the opening's corners: top-left, top-right, bottom-right,
    // bottom-left. Points outside the unit square keep the frame's own pixels, so a frame seen
    // at an angle shows its picture as a slanted shape inside the opening.
    float corners[4][2];
};

inline constexpr CollageFrame kCollageFrames[4] = {
    {{6, 4, 154, 114}, {{0.0f, 0.0f}, {1.01f, -0.015f}, {1.0f, 0.995f}, {-0.015f, 1.0125f}}},
    {{546, 19, 737, 190}, {{-0.03f, -0.01f}, {1.0f, -0.025f}, {1.0375f, 1.055f}, {0.0f, 1.0f}}},
    {{368, 24, 440, 180}, {{0.0f, -0.085f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.14f}}},
    {{243, 46, 273, 140}, {{0.0f, -0.055f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.102f}}},
};

}  // namespace shell
