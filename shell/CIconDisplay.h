#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/Img32.h"
#include "platform/Geometry.h"
#include "shell/Look.h"

class CAssetBase;
class CGizmoBucketDB;
class CStatusInfoBar;

namespace platform {
class DeviceContext;
class WindowSurface;
}  // namespace platform

// The USE screen's icon strip: a box of the screen that shows the items of its own content
// list as icons, in a grid that scrolls vertically (the normal layout) or scattered around the
// box's centre (while the content picker paints). The screen forwards its mouse messages in
// its client coordinates; the strip outlines the icon under the pointer, shows that item's
// file information in a panel of its own and remembers the icon pressed, which the screen
// reads (and resets) to put the item into the show. It has no window of its own: it draws into
// an off-screen canvas of the box and copies that into the screen's window.
class CIconDisplay {
public:
    // Pointer shapes the strip asks for.
    enum class Pointer { Unchanged, Arrow, ClosedHand, OpenHand };

    static constexpr int kDisplaySide = 120;
    // The box's ground: the panel colour of the screens' look, so the pictures are the
    // brightest thing in it.
    static constexpr uint32_t kBackground = look::kPanel;

    CIconDisplay();
    virtual ~CIconDisplay();
    CIconDisplay(const CIconDisplay&) = delete;
    CIconDisplay& operator=(const CIconDisplay&) = delete;

    // The box in the parent's client coordinates; the name is not used.
    void Create(const platform::Rect& rect, platform::WindowSurface* parent, const std::string& name);
    // Empties and deletes the list and forgets the parent: nothing is drawn afterwards.
    void Release();

    // Lays out and draws everything into the canvas and the parent window.
    void Redraw();
    // Moves the hover highlight to the item (-1: none); nothing happens when it is there already.
    void RedrawItem(int index, bool withPanel);
    // The item whose cell centre is nearest to the point (fx * W, fy * H); -1 without items.
    int HitTest(float fx, float fy) const;
    // Full-size (120-pixel) or half-size (60-pixel) icons; redraws.
    void SetZoom(bool full);

    // Points in the parent's client coordinates; flags as a mouse message carries them.
    void OnLButtonDown(unsigned flags, platform::Point point);
    void OnMouseMove(unsigned flags, platform::Point point);
    void OnDoubleClick(platform::Point point);

    CGizmoBucketDB* GetList() const { return m_list.get(); }
    CStatusInfoBar* GetPanel() const { return m_panel.get(); }
    const platform::Rect& GetRect() const { return m_rect; }
    // Box coordinates, one per item, as the last layout left them.
    const std::vector<platform::Rect>& CellRects() const { return m_cells; }
    const std::vector<platform::Rect>& PictureRects() const { return m_pictures; }
    // The canvas: the box as drawn, row 0 at the bottom (as a bitmap is shown).
    const Img32& Canvas() const { return m_canvas; }
    int HoverIndex() const { return m_hoverIndex; }
    int IconSide() const { return kDisplaySide >> m_sizeShift; }
    bool FullSize() const { return m_fullSize; }
    // The pointer shape the last mouse message asked for.
    Pointer LastPointer() const { return m_pointer; }

    // What the content picker and the screen set and read directly.
    bool gridLayout = true;  // false: scattered
    bool dragging = false;   // a press on empty grid space scrolls; the screen clears it on release
    int pressedIndex = -1;   // the item hit by the last press; the screen resets it to -1
    int scrollOffset = 0;    // of the grid, 0 or negative

private:
    void LayoutGrid(int side);
    void LayoutScattered(int side);
    // The icon's picture into the canvas, clipped to it; then its badge.
    void DrawIcon(platform::DeviceContext& dc, int index);
    void DrawOverlay(const CAssetBase& item, const platform::Rect& cell);
    void DrawRuler(platform::DeviceContext& dc);
    bool PictureInView(int index) const;
    // The last item whose picture holds the point (box coordinates), or -1.
    int ItemAt(platform::Point boxPoint) const;
    void ShowCanvas();
    void ShowPanel(int index);
    void SetPointer(Pointer pointer);

    platform::WindowSurface* m_parent = nullptr;
    platform::Rect m_rect;
    std::unique_ptr<CGizmoBucketDB> m_list;
    Img32 m_canvas;
    Img32 m_background;
    std::vector<platform::Rect> m_cells;
    std::vector<platform::Rect> m_pictures;
    int m_hoverIndex = -1;
    int m_lastDragY = 0;
    bool m_fullSize = true;
    int m_sizeShift = 0;
    platform::Rect m_upArrow;
    platform::Rect m_downArrow;
    platform::Rect m_track;
    std::unique_ptr<CStatusInfoBar> m_panel;
    Pointer m_pointer = Pointer::Unchanged;
};
