#pragma once

#include "imaging/Img32.h"

// The pixel work of the transitions. Every picture is sampled by its own size (nearest pixel in
// 16.16 steps when it differs from the frame's), so no picture is ever read past its end, and
// the fourth byte of a blended pixel carries no colour.
namespace anim {

// Each frame pixel = the picture's with blue, green and red each (a x channel) >> 8, a in 0 ... 256.
void Fade(Img32& frame, const Img32& picture, int a);
// Each of blue, green and red = (wo x departing + wi x arriving) >> 8, with wo + wi at most 256;
// the fourth byte is the arriving pixel's.
void CrossFade(Img32& frame, const Img32& departing, const Img32& arriving, int wo, int wi);
// The whole picture scaled into r of the frame (clipped to it); a block copy at equal sizes.
void DrawInto(Img32& frame, const platform::Rect& r, const Img32& picture);

}  // namespace anim
