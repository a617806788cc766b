#pragma once

#include <QImage>

#include <string>

#include "imaging/Img32.h"
#include "platform/DeviceContext.h"

class CAssetBase;

// Small picture work of the page drawing: pictures (row 0 their top row) copied upright onto a
// page or the preview, turned a quarter, and text set into a picture of its own.
namespace output::pagepictures {

// The item's picture with its edits, rendered for a rectangle of width x height: the picture
// alone, without the black bars a display image puts where the picture's shape leaves a row or
// column over (so it may be a pixel short of the size; blit stretches it over the rectangle).
// Empty when the item cannot be rendered.
Img32 renderItem(const CAssetBase& item, int width, int height);

// A top-down view of the picture's pixels, valid while the picture keeps them.
QImage viewOf(const Img32& picture);
// The picture copied upright into the rectangle (scaled by the nearest pixel when the sizes
// differ), clipped to the context.
void blit(platform::DeviceContext& dc, const platform::Rect& at, const Img32& picture);
// Turned a quarter so that its top row becomes its left column: how a landscape picture lies
// on a portrait page, and how the texts of a turned page run.
void turnQuarter(Img32& picture);
// A white picture of width x height with the text drawn into it in the font and layout flags
// (platform::text), centred down the picture by the height the text takes. With
// leftWhenTooWide, a line wider than the picture is set from the left edge instead of centred.
Img32 textPicture(const std::string& text, const platform::FontSpec& font, unsigned flags, int width, int height,
                  bool leftWhenTooWide);

}  // namespace output::pagepictures
