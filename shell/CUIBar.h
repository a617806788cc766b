#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Img32.h"
#include "platform/DeviceContext.h"
#include "platform/Geometry.h"
#include "platform/MouseFlags.h"
#include "platform/PictureLimits.h"
#include "shell/ModeLayout.h"

namespace platform {
class WindowSurface;
}

// An element of a bitmap-drawn screen: a rectangle drawn from picture files, with up, hover and
// pressed pictures, an optional hit mask and optional editable text. Its pictures live in the
// system folder as <name>_up.dat, _over.dat, _down.dat and _mask.dat.
//
// A bar shows its picture files mirrored top to bottom (the rendered picture keeps the file's
// top row in row 0, which the window shows at the bottom), so a picture meant to be seen upright
// is stored upside down. Masks are read the other way: bar row r hits where the mask file's row
// r does.
class CUIBar {
public:
    // The left-button flag of a mouse-move's button flags.
    static constexpr unsigned kLeftButton = platform::kMouseLeft;
    static constexpr int kStateNormal = 0;
    static constexpr int kStateHover = 1;
    static constexpr int kStatePressed = 2;
    static constexpr platform::ColourRef kMagenta = platform::colourRef(255, 0, 255);
    // Bars larger than this are refused before anything is allocated for them.
    static constexpr int kMaxSide = platform::kMaxPictureSide;
    // Bars are pieces of a screen: a quarter of the picture budget (8192 x 8192) is far past any.
    static constexpr int64_t kMaxPixels = platform::kPictureBudget / 4;

    CUIBar();
    virtual ~CUIBar();
    CUIBar(const CUIBar&) = delete;
    CUIBar& operator=(const CUIBar&) = delete;

    virtual void Draw();

    static ModeLayoutItem ParseLayoutLine(std::string_view record);

    // Sets the bar up over the rectangle of the owner window and reads its pictures from the
    // system folder (nothing without the folder-and-settings object or with an empty name).
    void Create(const platform::Rect& bounds, platform::WindowSurface* owner, int kind, const std::string& baseName,
                bool useMask);

    void OnLButtonDown(platform::Point point);
    // 1 when the bar was clicked: pressed and released inside.
    int OnLButtonUp(platform::Point point);
    // Returns the pressed-inside flag.
    int OnMouseMove(unsigned buttonFlags, platform::Point point);
    void OnKeyDown(int virtualKey);

    void SetFont(const std::string& face, platform::ColourRef colour, int format, int pointSize);
    // The default text font: "Arial", 10 points, nearly black, one centred line.
    void SetFontSize();
    void SelectAllText();
    void ClearSelection();

    // Draws the picture stretched to width x height at (x, y) the way a bitmap appears (its last
    // row at the top), leaving the target's pixels where the picture has the key colour.
    static void BlitTransparent(platform::DeviceContext& target, int x, int y, int width, int height,
                                const Img32& picture, platform::ColourRef key);

    // True when the point hits the bar: inside its bounds and, with a mask, on a hit pixel.
    bool HitTest(platform::Point point) const;
    bool HasMask() const { return m_maskUsed; }

    // What screens read and set directly.
    platform::WindowSurface* owner = nullptr;
    int kind = 0;
    bool interactive = false;
    bool textBar = false;
    bool focus = false;
    std::string text = "NO TOPIC";
    platform::Rect bounds;
    platform::Rect textRect;
    Img32 upPicture;
    Img32 overPicture;
    Img32 downPicture;
    int state = kStateNormal;
    bool redraw = false;
    bool pressedInside = false;
    bool toggleMode = false;
    bool toggleState = false;
    bool transparent = true;
    platform::ColourRef keyColour = kMagenta;
    platform::FontSpec font;
    bool hasFont = false;
    platform::ColourRef textColour;
    int textFormat = 0;  // 0: one line, vertically centred; 1: top-left, several lines
    platform::ColourRef selectionBackground = platform::colourRef(192, 192, 192);
    int selectionStart = -1;
    int selectionEnd = -1;

    // True when the rectangle is one a picture may be made for: not empty, not inverted, not huge.
    static bool DrawableSize(const platform::Rect& r);

protected:
    // The picture at the given size, rendered once and kept until the size or the picture (not
    // its pixels: pictures are not changed in place once drawn) changes.
    const Img32* Rendered(const Img32& picture, int width, int height);
    platform::DeviceContext WindowDC() const;
    void DrawText(platform::DeviceContext& dc);

private:
    const Img32* ChoosePicture() const;
    bool SelectionExists() const { return selectionStart >= 0 && selectionEnd > 0; }
    void LoadPictures(const std::string& basePath, bool loadMask);
    void BuildMask(const Img32& maskPicture);

    bool m_maskUsed = false;
    std::vector<uint8_t> m_mask;  // 1 = hit, in the mask picture's memory order

    // The last rendering, so a bar redrawn at the same size is only copied. The source is held
    // as a shallow copy to know it again; it is never freed through this holder.
    Img32 m_renderedSource;
    Img32 m_rendered;
};
