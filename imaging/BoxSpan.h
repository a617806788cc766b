#pragma once

#include <algorithm>
#include <cstdint>

// The boxes of area resampling, one axis at a time: the summed-area table (ImgSAT32) and the
// table-free resampling (BoxResample) take the same boxes, so that both give the same pixels.
namespace imaging {

// One axis of a box: the lines after low (-1: from the first, reading as zero sums) up to and
// including high.
struct BoxSpan {
    int low;
    int high;
};

// Orders and clamps one pair of bounds; an empty span widens by one (toward the inside), and
// one that cannot widen (a picture one pixel across) takes its line itself.
inline BoxSpan clampSpan(int a, int b, int size)
{
    int lo = std::clamp(std::min(a, b), 0, size - 1);
    int hi = std::clamp(std::max(a, b), 0, size - 1);
    if (lo == hi) {
        if (lo > 0)
            --lo;
        else if (hi < size - 1)
            ++hi;
        else
            lo = -1;
    }
    return {lo, hi};
}

// The box of target line index when a target line steps this far (16.16) through the source.
inline BoxSpan spanAt(int index, int64_t step, int size)
{
    const int64_t centre = 0x4000 + index * step;
    return clampSpan(int((centre - (step >> 1)) >> 16), int((centre + (step >> 1)) >> 16), size);
}

}  // namespace imaging
