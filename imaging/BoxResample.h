#pragma once

#include <cstdint>

#include "imaging/Img32.h"

namespace imaging {

// The pixels ImgSAT32::ResampleTo gives, without its table: every target pixel of the fitted
// rectangle is the average of the same box of source pixels, with the same clamping, widening
// and integer division. The fitted rectangle is the caller's (the table takes
// FitRectKeepAspect of the target and the source's size; a picture decoded at a reduced scale
// fits by its own size instead). The source is read once, row by row, through one line of
// column sums: the memory of a render no longer grows by 16 bytes a source pixel.
// Target pixels outside the rectangle are not touched.
void resampleBoxes(const Img32& source, Img32& target, const platform::Rect& fit);

// The boxes resampleBoxes takes from a picture of ownWidth x ownHeight, taken instead from that
// picture decoded at a reduced scale (the source): each box keeps its edges in the picture's
// own pixels, which fall inside the source's pixels, and those count by the part of them the
// box covers. So a thumbnail made from a decode at a quarter or an eighth of the size differs
// from the full picture's only by what the reduced decode itself changed.
void resampleBoxesScaled(const Img32& source, Img32& target, const platform::Rect& fit, int ownWidth, int ownHeight);

// ImgSAT32::AverageColour of the picture without its table: the mean of every pixel but the
// first column and row, summed in 64 bits.
uint32_t averageColourOf(const Img32& source);

}  // namespace imaging
