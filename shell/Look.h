#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QColor>

// The look of the bitmap-drawn screens: one palette, one typeface and one set of measures.
//
// The data generator (tools/datagen/Theme.cpp) draws every bar picture of every layout from
// these values; screens use the same values for what they draw themselves at run time (status
// and help text, the ground behind their bars), so a screen never picks a colour of its own.
// Colours are pixel values 0x00RRGGBB.
namespace look {

// The ground behind everything, panels one step lighter, raised controls one more.
inline constexpr uint32_t kGround = 0x1F2329;
inline constexpr uint32_t kPanel = 0x2A2F36;
inline constexpr uint32_t kRaised = 0x363C45;
inline constexpr uint32_t kSeparator = 0x3A4048;
// The one-pixel top edge that lifts a raised control off its panel.
inline constexpr uint32_t kEdgeLight = 0x4A525D;

// Text: labels, and secondary text (headings, descriptions, counts).
inline constexpr uint32_t kText = 0xD8DCE1;
inline constexpr uint32_t kTextDim = 0x9AA3AD;
// Text on the accent colour.
inline constexpr uint32_t kTextOnAccent = 0xFFFFFF;
// Text of controls that cannot be used now: plainly dimmer than kTextDim, still legible.
inline constexpr uint32_t kTextDisabled = 0x767F8A;

// The current choice and focus.
inline constexpr uint32_t kAccent = 0x3D8BFD;
// A button filled with the accent: deep enough that white text on it reads well.
inline constexpr uint32_t kAccentFill = 0x2563C9;
// Actions that cannot be taken back (quit, throw away) light up in this colour on hover.
inline constexpr uint32_t kDanger = 0xC43C37;

// Fields the user types into: light, so the dark text the bars draw stays readable.
inline constexpr uint32_t kField = 0xE4E7EB;
inline constexpr uint32_t kFieldText = 0x1F2329;

// The marks of the ranks, by rank number (Unranked, OneStar, TwoStars, ThreeStars,
// BlueRibbon, old_FiveStars, ThrowAway), wherever a rank shows: badges, filters, statistics.
inline constexpr uint32_t kRankColours[7] = {
    0x8A939E,  // Unranked: neutral grey
    0xC9A227,  // OneStar: amber
    0xE0B43A,  // TwoStars
    0xF2C94C,  // ThreeStars: gold
    0x2F5FD0,  // BlueRibbon: a deep ribbon blue
    0xF2C94C,  // old_FiveStars shows as ThreeStars
    0xB55A55,  // ThrowAway: muted red
};

// The typeface of every label and text.
inline constexpr char kTypeface[] = "Liberation Sans";
// Pixel sizes of text at 1024 x 740. Nothing is ever smaller than kTextMin.
inline constexpr int kTextMin = 11;
inline constexpr int kTextSmall = 12;
inline constexpr int kTextLabel = 14;
inline constexpr int kTextHeading = 13;
inline constexpr int kTextTitle = 18;
// Text of the dialogs built from standard controls (shell/DialogLook.h).
inline constexpr int kTextDialog = 13;

// Measures: everything sits on a grid of 8 pixels.
inline constexpr int kGrid = 8;
inline constexpr int kButtonRadius = 6;
inline constexpr int kPanelRadius = 8;
inline constexpr int kFieldRadius = 4;

// A pixel value's parts.
constexpr int red(uint32_t pixel) { return int((pixel >> 16) & 0xFF); }
constexpr int green(uint32_t pixel) { return int((pixel >> 8) & 0xFF); }
constexpr int blue(uint32_t pixel) { return int(pixel & 0xFF); }

// A pixel value as Qt's colour, for what is drawn with a QPainter.
inline QColor qColour(uint32_t pixel) { return QColor(red(pixel), green(pixel), blue(pixel)); }

// Relative luminance of a pixel value, and the contrast ratio of two (1 to 21), as the web's
// accessibility guidelines measure them.
inline double luminance(uint32_t pixel)
{
    const auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(red(pixel)) + 0.7152 * channel(green(pixel)) + 0.0722 * channel(blue(pixel));
}

inline double contrast(uint32_t a, uint32_t b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text drawn on a fill: the wanted colour where it reads (4.5 : 1 or better), else the theme's
// light or dark text, whichever reads better there.
inline uint32_t readableTextOn(uint32_t fill, uint32_t wanted)
{
    if (contrast(wanted, fill) >= 4.5)
        return wanted;
    return contrast(kText, fill) >= contrast(kFieldText, fill) ? kText : kFieldText;
}

}  // namespace look
