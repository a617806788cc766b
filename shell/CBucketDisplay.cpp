// The thumbnail strip: layout, drawing, input and the changes of its list.

#include "shell/CBucketDisplay.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSurface.h"
#include "shell/CHelpSystem.h"
#include "shell/CUIBar.h"

using platform::Rect;

using platform::DeviceContext;
using platform::Point;

namespace {

// The rank badge sits this far above a strip cell's bottom edge.
constexpr int kBadgeRise = 59;
constexpr int kKeyHelpPoints = 16;
constexpr int kLogicalDpi = 96;
constexpr platform::ColourRef kKeyHelpShadow = platform::colourRef(100, 100, 150);
constexpr platform::ColourRef kKeyHelpText = platform::colourRef(255, 255, 200);
constexpr platform::ColourRef kEmptyHelpText = platform::colourRef(100, 200, 100);
// Where the two lines of key help start, and the smallest character height they are drawn at.
constexpr int kKeyHelpTopX = 100;
constexpr int kKeyHelpBottomX = 10;
constexpr int kKeyHelpSmallestHeight = 11;
constexpr char kKeyHelpTop[] = "Rank: <1>, <2>, <3>, <4>                  Back: <Backspace>      Next: <Space>";
constexpr char kKeyHelpBottom[] =
    "Rotate: <Left Arrow>,<Right Arrow>    AutoCorrect: <A>    Reset: <R>                   Toggle Fullscreen: <F>";

platform::FontSpec keyHelpFont()
{
    platform::FontSpec font;
    font.face = "Arial";
    // Points are turned into pixels, rounded to the nearest, and negated as a character height:
    // (16 * 96 + 36) / 72 = 1572 / 72 = 21, so the height is -21.
    font.height = -((kKeyHelpPoints * kLogicalDpi + 36) / 72);
    font.weight = 400;
    font.antialiased = true;
    return font;
}

}  // namespace

// The list exists from construction on, so list operations never meet a null list until the
// destructor resets it.
CBucketDisplay::CBucketDisplay() : m_list(std::make_unique<CAssetBucketDB>()) {}

CBucketDisplay::~CBucketDisplay()
{
    FreeBackBuffer();
    m_list.reset();
    m_background.reset();
}

// The modes are stored before SetArea, which picks the item area and buffer size by mode; the cell
// display size is read only after that, since it comes from the new item area.
void CBucketDisplay::Attach(platform::WindowSurface* ownerWindow, bool horizontalStrip, bool scroll, bool oneItem,
                            const std::string& backgroundName, bool drawingOn, const Rect& rect)
{
    owner = ownerWindow;
    horizontal = horizontalStrip;
    scrollEnabled = scroll;
    singleItem = oneItem;
    drawing = drawingOn;
    SetArea(rect);
    m_background = std::make_unique<CUIBar>();
    m_background->Create(rect, owner, kLayoutArt, backgroundName, false);
    int width = 0;
    int height = 0;
    CellDisplaySize(width, height);
    // For a horizontal strip with a 600 x 120 item area, the list renders display images at 120 x
    // 120.
    m_list->displayWidth = width;
    m_list->displayHeight = height;
}

bool CBucketDisplay::DevicePixels() const
{
    return (singleItem || fullScreen || screenBuffer) && owner && owner->scale() != 1.0 && !itemArea.isEmpty();
}

int CBucketDisplay::BufferWidth() const
{
    // A covering strip gets H + 12 extra columns. With a 600 x 120 item area the buffer is 732
    // wide, and past the 132 columns StripSourceX skips it still fills all 600.
    if (bufferCoversArea && horizontal && !singleItem && !fullScreen && !screenBuffer)
        return ItemAreaWidth() + ItemAreaHeight() + kCellGap;
    if (!DevicePixels())
        return ItemAreaWidth();
    // The owner maps the item area to device pixels, so a 1000-wide area at a scale of 1.5 gives a
    // 1500-wide buffer.
    return owner->deviceRect(QRect(itemArea.left, itemArea.top, itemArea.width(), itemArea.height())).width();
}

int CBucketDisplay::BufferHeight() const
{
    if (!DevicePixels())
        return ItemAreaHeight();
    return owner->deviceRect(QRect(itemArea.left, itemArea.top, itemArea.width(), itemArea.height())).height();
}

void CBucketDisplay::CellDisplaySize(int& width, int& height) const
{
    const int w = ItemAreaWidth();
    const int h = ItemAreaHeight();
    // One-item modes render at the buffer's size; strips render square cells as tall as a
    // horizontal item area or as wide as a vertical one.
    if (singleItem || fullScreen || screenBuffer) {
        width = BufferWidth();
        height = BufferHeight();
    } else if (horizontal) {
        width = height = h;
    } else {
        width = height = w;
    }
}

void CBucketDisplay::AttachScreenBuffer(platform::WindowSurface* ownerWindow, const Rect& rect)
{
    owner = ownerWindow;
    horizontal = false;
    scrollEnabled = false;
    singleItem = false;
    // This is set before SetArea so that SetArea takes its first branch. No background bar is
    // made, and the list's display size is left as it was.
    screenBuffer = true;
    drawing = true;
    SetArea(rect);
}

void CBucketDisplay::SetArea(const Rect& rect)
{
    area = rect;
    Rect r = rect;
    // Each mode insets or widens the item area by a pixel at some edges. The scroll-bar rectangles
    // are built with their far edge before their near one, so they are empty and contain no point.
    if (screenBuffer) {
        itemArea = r;
        scrollBarRect = Rect{};
    } else if (singleItem) {
        r.bottom += 1;
        itemArea = r;
        scrollBarRect = Rect{};
    } else if (!horizontal) {
        itemArea = scrollEnabled ? Rect{r.left + 1, r.top + 1, r.right + 1, r.bottom - 1} : r;
        scrollBarRect = Rect{r.right + 1, r.top + 1, r.right - 1, r.bottom - 1};
    } else {
        itemArea = scrollEnabled ? Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom + 1}
                                 : Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        scrollBarRect = Rect{r.left + 1, r.bottom + 1, r.right - 1, r.bottom - 1};
    }
    RecalcLayout();
}

void CBucketDisplay::RecalcLayout()
{
    // The buffer is freed first, so a zero-sized area or a failed Create leaves no buffer; the
    // drawing methods check for pixels and then do nothing.
    FreeBackBuffer();
    const int w = BufferWidth();
    const int h = BufferHeight();
    if (w > 0 && h > 0 && backBuffer.Create(w, h))
        ClearBackBuffer();
    // A 600-wide item area gives a scroll step of 612.
    scrollStep = ItemAreaWidth() + kCellGap;
}

void CBucketDisplay::SetBucket(const Rect& rect)
{
    SetArea(rect);
    // Thumbnails are made after Layout and before Draw, so the new cells show display images of
    // the new cell size.
    Layout();
    MakeThumbnails();
    Draw();
}

void CBucketDisplay::Layout()
{
    const int count = GetCount();
    // There is one empty cell per item. The one-item modes keep at most one cell, so only the
    // first item is ever drawn there, and those views never scroll.
    cells.assign(size_t(count), Rect{});
    if (singleItem || fullScreen || screenBuffer) {
        cells.resize(count > 0 ? 1 : 0);
        if (!cells.empty())
            cells[0] = Rect{0, 0, ItemAreaWidth(), ItemAreaHeight()};
        scrollPosition = 0;
        return;
    }
    if (horizontal)
        LayoutHorizontal();
    else
        LayoutVertical();
}

void CBucketDisplay::LayoutHorizontal()
{
    // Left-aligned cells start one pitch in, at x = 132, the column BlitBackBuffer shows at the
    // area's left edge when the strip is 120 high. Right-aligned cells start at W - 120 and step
    // leftward, so the first item sits at the right.
    int x = kCellPitch;
    if (alignment == kAlignRight) {
        x = ItemAreaWidth() - kCellSide;
    } else if (alignment == kAlignCentred) {
        // The insertion cursor's cell lands at the same place whatever the cursor: the scroll
        // position moves by as much as the cells do.
        x = kCentringAnchor + 50 - (kCellPitch / 2) * insertionCursor;
        // Worked: cursor 3 gives x = 266 - 198 = 68 and a scroll of 68. DrawCells adds the scroll
        // again, so cell i stands at 136 + 132i and the cursor's cell at 532, which is
        // kCentredCellX, for any cursor. resetScroll stays off for later layouts.
        scrollPosition = x;
        resetScroll = false;
    }
    const int step = alignment == kAlignRight ? -kCellPitch : kCellPitch;
    for (Rect& cell : cells) {
        cell = Rect{x, 0, x + kCellSide, kCellSide};
        x += step;
    }
    // While resetScroll holds, every layout puts the scroll back at its maximum.
    if (resetScroll)
        scrollPosition = scrollMaximum;
}

void CBucketDisplay::LayoutVertical()
{
    const int count = GetCount();
    const int side = ItemAreaWidth();
    const int pitch = side + kCellGap;
    for (int i = 0; i < count; ++i) {
        // Items stack upward: with 3 items and a pitch of 112, item 0's top is 336, item 1's is
        // 224 and item 2's is 112.
        const int top = (count - i) * pitch;
        cells[size_t(i)] = Rect{0, top, side, top + side};
    }
    // Worked: a 300-high area with 5 such items gives 300 + 112 - 560 = -148.
    scrollMinimum = ItemAreaHeight() + pitch - count * pitch;
    // The product is widened so it cannot overflow. When every cell fits, for example 2 items of
    // pitch 112 in 300 rows, the scroll goes back to its maximum.
    if (int64_t(count) * pitch <= ItemAreaHeight())
        scrollPosition = scrollMaximum;
}

void CBucketDisplay::Draw()
{
    // This is logged on every call, even when nothing is drawn.
    CLogger::Note("BucketDisplay_Draw: " + std::to_string(GetCount()) + " Assets");
    if (!owner || !drawing)
        return;
    // The player writes the frame buffer itself, so it is shown as it stands, with no clearing and
    // no cells.
    if (screenBuffer) {
        Redraw();
        return;
    }
    // An empty list still clears the buffer and shows the markers; full screen also tells how to
    // leave.
    if (cells.empty()) {
        ClearBackBuffer();
        FillMarkers();
        Redraw();
        if (fullScreen)
            DrawEmptyHelp();
        return;
    }
    // A lone single item is not cleared here, because DrawItem fills its whole buffer anyway.
    if (!singleItem || fullScreen)
        ClearBackBuffer();
    DrawCells();
    if (!singleItem && !fullScreen)
        FillMarkers();
    Redraw();
    // The key help is written onto the window's surface after Redraw, so it lands on top of the
    // copied buffer.
    if (fullScreen)
        DrawKeyHelp();
}

void CBucketDisplay::DrawCells()
{
    // In the one-item modes the single cell is never shifted by the scroll.
    const bool oneItem = singleItem || fullScreen;
    for (size_t i = 0; i < cells.size(); ++i) {
        CAssetBase* item = m_list->GetAt(int(i));
        if (!item)
            continue;
        Rect cell = cells[i];
        if (!oneItem)
            cell = horizontal ? cell.translated(scrollPosition, 0) : cell.translated(0, scrollPosition);
        // The strip centred on its insertion cursor never scrolls: its cells stand where the
        // cursor puts them, and one cut at an edge to a sliver of a few pixels would look like
        // a fault of the screen. A cell shows when at least half of it is inside.
        if (!oneItem && horizontal && alignment == kAlignCentred) {
            const int shownFrom = StripSourceX();
            // Worked: with the view starting at column 132 over a 600-wide area, a cell at
            // 100..220 overlaps 88 columns, and 176 >= 120, so it is drawn; a cell at 50..170
            // overlaps 38 columns and is skipped.
            const int inside = std::min(cell.right, shownFrom + ItemAreaWidth()) - std::max(cell.left, shownFrom);
            if (2 * inside < cell.width())
                continue;
        }
        DrawItem(*item, cell);
    }
}

void CBucketDisplay::DrawItem(CAssetBase& item, const Rect& cell)
{
    DeviceContext* dc = backBuffer.GetDC();
    if (!dc)
        return;
    if (singleItem || fullScreen) {
        // The one item fills the whole buffer: the background first, then the picture fitted from
        // the top left corner.
        backBuffer.Fill(fullScreen ? kFullScreenBackground : kSingleItemBackground);
        item.BlitDisplayFit(*dc, 0, 0);
        // The badge is drawn into the rows from the cell's top down, with that top clamped into
        // the buffer.
        uint32_t* rows = backBuffer.row(std::clamp(cell.top, 0, backBuffer.height() - 1));
        // A buffer of device pixels gets the badge at the size it shows elsewhere.
        const double scale = ItemAreaWidth() > 0 ? double(backBuffer.width()) / ItemAreaWidth() : 1.0;
        // The scale is the buffer's width over the area's, for example 1500 / 1000 = 1.5, and
        // applies only with device pixels; an empty area gives 1.
        item.DrawRankBadgeAtOrigin(rows, backBuffer.width(), backBuffer.height() - std::max(cell.top, 0),
                                   DevicePixels() ? scale : 1.0);
        return;
    }
    item.BlitDisplayFit(*dc, cell.left, cell.top);
    // In a strip the badge sits 59 pixels above the cell's bottom, so a cell ending at 120 gets it
    // at y = 61.
    item.BlitWithBadge(*dc, cell.left, cell.bottom - kBadgeRise, false, false);
}

void CBucketDisplay::FillMarkers()
{
    DeviceContext* dc = backBuffer.GetDC();
    if (!dc)
        return;
    // Markers are in buffer coordinates. The initial ones are empty and are skipped until a screen
    // places them.
    for (const Rect& marker : markers) {
        if (!marker.isEmpty())
            dc->fillRect(marker, markerColour);
    }
}

void CBucketDisplay::Redraw()
{
    // Nothing is copied without an owner, with drawing off, without a buffer, or onto a null
    // surface.
    if (!owner || !drawing || !backBuffer.hasPixels() || owner->surface().isNull())
        return;
    {
        // The context on the surface lives only in this block, and is closed before the item area
        // is marked for repainting.
        DeviceContext dc(owner->surface());
        BlitBackBuffer(dc);
    }
    owner->invalidate(QRect(itemArea.left, itemArea.top, itemArea.width(), itemArea.height()));
}

void CBucketDisplay::BlitBackBuffer(DeviceContext& dc)
{
    if (!backBuffer.hasPixels())
        return;
    const int w = backBuffer.width();
    const int h = backBuffer.height();
    // A horizontal strip shows its buffer from column H + 12 on, so a cell at x = 132 lands at
    // the item area's left edge; the columns the buffer does not reach show the background.
    const bool strip = horizontal && !singleItem && !fullScreen && !screenBuffer;
    const int sourceX = StripSourceX();
    // With fillPastBuffer off, only the columns the buffer reaches are filled, for example 600 -
    // 132 = 468 for a 600-wide buffer on a 120-high strip; the window keeps its own pixels to
    // their right.
    if (strip) {
        const Rect reached{itemArea.left, itemArea.top, itemArea.left + std::max(0, w - sourceX), itemArea.bottom};
        dc.fillRect(fillPastBuffer ? itemArea : reached, platform::colourRefFromPixel(kStripBackground));
    }
    // Only non-strip buffers take this path; strips always use the blit below.
    if (!strip && dc.scaled()) {
        // One item: its device pixels, top row first, pixel for pixel onto the window's.
        dc.drawPicture(itemArea, backBuffer.pixels(), w, h);
        return;
    }
    const DeviceContext source(backBuffer.pixels(), w, h);
    // A strip copies what its buffer holds past column H + 12, never more than its item area.
    const int copied = strip ? std::clamp(w - sourceX, 0, ItemAreaWidth()) : w;
    dc.stretchBlt(itemArea.left, itemArea.top, copied, h, source, sourceX, h - 1, copied, -h);
}

int CBucketDisplay::StripSourceX() const
{
    const bool strip = horizontal && !singleItem && !fullScreen && !screenBuffer;
    // A 120-high strip with a buffer gives 132; without a buffer the offset is 0.
    return strip && backBuffer.hasPixels() ? backBuffer.height() + kCellGap : 0;
}

void CBucketDisplay::ClearBackBuffer()
{
    if (!backBuffer.hasPixels())
        return;
    // Full screen and the player's frame buffer clear to black, a single item to the ground
    // colour, and strips to the panel colour.
    if (fullScreen || screenBuffer)
        backBuffer.Fill(kFullScreenBackground);
    else if (singleItem)
        backBuffer.Fill(kSingleItemBackground);
    else
        backBuffer.Fill(kStripBackground);
}

void CBucketDisplay::FreeBackBuffer() { backBuffer.Free(); }

// The key help's font, smaller where a line would reach past the area's right edge (a screen
// narrower than the 1024 pixels the lines were written for): each line ends as far from that
// edge as the lower one starts from the left.
void CBucketDisplay::selectKeyHelpFont(DeviceContext& dc) const
{
    platform::FontSpec font = keyHelpFont();
    const QString top = QString::fromLatin1(kKeyHelpTop);
    const QString bottom = QString::fromLatin1(kKeyHelpBottom);
    // Both lines must end at least 10 pixels short of the area's right edge.
    const auto fits = [&] {
        return kKeyHelpTopX + dc.textExtent(top).x <= area.right - kKeyHelpBottomX &&
               kKeyHelpBottomX + dc.textExtent(bottom).x <= area.right - kKeyHelpBottomX;
    };
    dc.selectFont(font);
    // The font shrinks a pixel at a time and stops at 11 pixels, so from the 21-pixel start it
    // takes at most 10 steps.
    while (!fits() && -font.height > kKeyHelpSmallestHeight) {
        ++font.height;  // heights are negative: a character height in pixels
        dc.selectFont(font);
    }
}

void CBucketDisplay::DrawKeyHelp()
{
    if (!owner || owner->surface().isNull())
        return;
    {
        DeviceContext dc(owner->surface());
        selectKeyHelpFont(dc);
        dc.setBackgroundMode(platform::BackgroundMode::Transparent);
        // The lower line stands 22 pixels above the area's bottom.
        const int bottomY = area.bottom - 22;
        // Each line is drawn twice: first a shadow one pixel to the right and one pixel off
        // vertically, then the text over it.
        dc.setTextColour(kKeyHelpShadow);
        dc.textOut(kKeyHelpTopX + 1, 5, std::string(kKeyHelpTop));
        dc.textOut(kKeyHelpBottomX + 1, bottomY - 1, std::string(kKeyHelpBottom));
        dc.setTextColour(kKeyHelpText);
        dc.textOut(kKeyHelpTopX, 4, std::string(kKeyHelpTop));
        dc.textOut(kKeyHelpBottomX, bottomY, std::string(kKeyHelpBottom));
    }
    owner->invalidate();
}

void CBucketDisplay::DrawEmptyHelp()
{
    if (!owner || owner->surface().isNull())
        return;
    {
        DeviceContext dc(owner->surface());
        dc.setBackgroundMode(platform::BackgroundMode::Transparent);
        dc.setTextColour(kEmptyHelpText);
        dc.textOut(100, 10, std::string("Hit F Key to exit Fullscreen."));
    }
    owner->invalidate();
}

int CBucketDisplay::HitTest(Point point)
{
    // The first cell containing the point wins. Cells are compared without the scroll shift, and
    // -1 remains when none contains the point.
    hoverIndex = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].contains(point)) {
            hoverIndex = int(i);
            break;
        }
    }
    return hoverIndex;
}

// std::clamp requires the minimum not to lie above the maximum.
void CBucketDisplay::ClampScroll() { scrollPosition = std::clamp(scrollPosition, scrollMinimum, scrollMaximum); }

void CBucketDisplay::OnLButtonDown(unsigned, Point point)
{
    // A press inside the area only marks the pointer as inside; a press outside also ends any
    // drag. Every press redraws.
    if (area.contains(point)) {
        pointerInside = true;
        // The scroll-bar rectangle has no area, so a drag never starts: the keys scroll.
        if (scrollEnabled && scrollBarRect.contains(point)) {
            dragging = true;
            lastDragPoint = point;
        }
    } else {
        pointerInside = false;
        dragging = false;
    }
    Draw();
}

void CBucketDisplay::OnMouseMove(unsigned buttonFlags, Point point)
{
    const bool inside = area.contains(point);
    // With the left button held, a drag scrolls: moving 30 pixels right or down lowers the
    // position by 30, clamps it, and redraws.
    if (buttonFlags & CUIBar::kLeftButton) {
        if (dragging && scrollEnabled) {
            scrollPosition += horizontal ? lastDragPoint.x - point.x : lastDragPoint.y - point.y;
            ClampScroll();
            lastDragPoint = point;
            Draw();
        } else if (inside && customCursor && shell::stripCursorLoaded()) {
            shell::showStripCursor(owner, true);
        }
        return;
    }
    // Without a button the cursor goes back, and the hover cell is found relative to the area;
    // only a change of hover redraws.
    shell::showStripCursor(owner, false);
    if (inside) {
        const int before = hoverIndex;
        if (HitTest(Point{point.x - area.left, point.y - area.top}) != before)
            Draw();
    }
    pointerInside = inside;
}

void CBucketDisplay::OnKeyDown(int virtualKey)
{
    // Keys act only while dragging or with the pointer over the area, and only on a scrolling
    // strip.
    if (!(dragging || pointerInside) || !scrollEnabled)
        return;
    namespace vk = platform::vk;
    // Page Up and plus move one step toward the maximum, and Page Down and minus one step toward
    // the minimum; other keys do nothing.
    if (virtualKey == vk::kPrior || virtualKey == vk::kAdd)
        scrollPosition += scrollStep;
    else if (virtualKey == vk::kNext || virtualKey == vk::kSubtract)
        scrollPosition -= scrollStep;
    else
        return;
    ClampScroll();
    ClearBackBuffer();
    Draw();
}

// This returns 0 once the list is gone.
int CBucketDisplay::GetCount() const { return m_list ? m_list->GetCount() : 0; }

CAssetBase* CBucketDisplay::GetAt(int index) const { return InsideList(index) ? m_list->GetAt(index) : nullptr; }

CAssetBase* CBucketDisplay::GetCurrentItem() const { return GetAt(currentIndex); }

CAnimBase* CBucketDisplay::GetItem(int index) const
{
    return InsideList(index) ? m_list->GetTransition(index) : nullptr;
}

Rect CBucketDisplay::GetCurrentImageRect() const
{
    const CAssetBase* item = GetCurrentItem();
    if (!item)
        return {};
    return item->FitRect(item->displayImage.width(), item->displayImage.height());
}

// The current item is the first or the last, as currentGoesFirst says. An empty list gives 0 or
// -1, both outside it, so GetCurrentItem returns null.
void CBucketDisplay::ResetCurrent() { currentIndex = currentGoesFirst ? 0 : GetCount() - 1; }

void CBucketDisplay::Add(const CAssetBase& item)
{
    // The item is appended as a copy. Only Layout runs here, so the caller draws afterwards.
    m_list->AddCopy(item, -1, nullptr);
    ResetCurrent();
    Layout();
}

void CBucketDisplay::InsertAt(const CAssetBase& item, int index)
{
    // An empty list or an index outside it appends. The cursor goes where the copy landed, or to
    // the last item when AddCopy reports a negative index.
    if (GetCount() == 0 || !InsideList(index)) {
        const int landed = m_list->AddCopy(item, -1, nullptr);
        insertionCursor = landed >= 0 ? landed : std::max(GetCount() - 1, 0);
    } else {
        m_list->InsertCopyAt(index, item, -1, nullptr);
        insertionCursor = index;
    }
    ResetCurrent();
    Layout();
}

void CBucketDisplay::RemoveAt(int index)
{
    if (!InsideList(index))
        return;
    m_list->RemoveAt(index);
    ResetCurrent();
    Layout();
}

void CBucketDisplay::MoveCurrentToFront()
{
    // InsertAt also puts the insertion cursor at 0.
    if (const CAssetBase* item = GetCurrentItem())
        InsertAt(*item, 0);
}

// A moved item is the same item: its database index and its transition's kind go along.
void CBucketDisplay::MoveCurrentLeft()
{
    // This works on the insertion cursor, not on the current index.
    const int c = insertionCursor;
    if (c < 1 || GetCount() < 2 || c >= GetCount())
        return;
    // Worked: A B C D with cursor 2 becomes A C B C D, then removing index 3 leaves A C B D; the
    // cursor stays at 2, now on B.
    m_list->InsertCopyAt(c - 1, *m_list->GetAt(c), m_list->GetDbIndex(c), m_list->GetTransition(c));
    m_list->RemoveAt(c + 1);
    ResetCurrent();
    Layout();
}

void CBucketDisplay::MoveCurrentRight()
{
    const int c = insertionCursor;
    const int count = GetCount();
    if (c < 0 || c >= count - 1 || count < 2)
        return;
    // Worked: A B C D with cursor 1 becomes A B C B D, then removing index 1 leaves A C B D; the
    // cursor stays at 1.
    m_list->InsertCopyAt(c + 2, *m_list->GetAt(c), m_list->GetDbIndex(c), m_list->GetTransition(c));
    m_list->RemoveAt(c);
    ResetCurrent();
    Layout();
}

void CBucketDisplay::DeleteAtCursor()
{
    if (!InsideList(insertionCursor))
        return;
    RemoveAt(insertionCursor);
    // The cursor is pulled back to the new last item, so deleting the only item leaves it at -1.
    if (insertionCursor > GetCount() - 1)
        insertionCursor = GetCount() - 1;
}

void CBucketDisplay::ClearBucket()
{
    m_list->Clear();
    // These are set directly rather than through ResetCurrent.
    insertionCursor = 0;
    currentIndex = -1;
    Layout();
}

void CBucketDisplay::RemoveThrowAway()
{
    m_list->RemoveThrowAway();
    ResetCurrent();
    Layout();
}

void CBucketDisplay::CursorNext()
{
    // On an empty list this gives -1. Each cursor move lays the cells out again, since a centred
    // strip places them by the cursor.
    insertionCursor = std::min(insertionCursor + 1, GetCount() - 1);
    Layout();
}

void CBucketDisplay::CursorPrev()
{
    insertionCursor = GetCount() == 0 ? -1 : std::max(insertionCursor - 1, 0);
    Layout();
}

void CBucketDisplay::CursorFirst()
{
    insertionCursor = 0;
    Layout();
}

void CBucketDisplay::CursorLast()
{
    // On an empty list the cursor becomes -1.
    insertionCursor = GetCount() - 1;
    Layout();
}

void CBucketDisplay::SetCurrentRank(int rank)
{
    CAssetBase* item = GetCurrentItem();
    if (!item)
        return;
    item->rank = rank;
    // Only a one-star rank is counted for the help system.
    if (rank == kRankOneStar && g_helpSystem)
        g_helpSystem->CountAction(CHelpSystem::kSortRankOneStar);
}

void CBucketDisplay::SetCurrentTopic(const std::string& topic)
{
    if (CAssetBase* item = GetCurrentItem())
        item->topic = topic;
}

std::string CBucketDisplay::GetCurrentTopic() const
{
    const CAssetBase* item = GetCurrentItem();
    return item ? item->topic : std::string();
}

namespace shell {

namespace {

std::unique_ptr<QCursor>& stripCursor()
{
    // One cursor is shared by every strip and kept until it is freed.
    static std::unique_ptr<QCursor> cursor;
    return cursor;
}

// The window whose pointer shows the strip cursor now.
QPointer<QWidget>& cursorWindow()
{
    // A QPointer turns null when its widget is destroyed, so a window that is gone is never
    // touched.
    static QPointer<QWidget> window;
    return window;
}

constexpr int kStripCursorSide = 64;
constexpr QRgb kCursorKey = 0xFF00FF;

}  // namespace

bool loadStripCursor()
{
    // Any earlier cursor is freed first; after a failure none remains.
    freeStripCursor();
    if (!g_dirTree)
        return false;
    Img32 picture;
    if (!picture.LoadScaled(g_dirTree->systemFolder + "/StripCursor.bmp", kStripCursorSide, kStripCursorSide))
        return false;
    QImage image(kStripCursorSide, kStripCursorSide, QImage::Format_ARGB32);
    for (int y = 0; y < kStripCursorSide; ++y) {
        for (int x = 0; x < kStripCursorSide; ++x) {
            // The alpha byte is dropped before the comparison. Key-coloured pixels become fully
            // transparent, and all others opaque.
            const uint32_t p = picture.pixel(x, y) & 0xFFFFFF;
            image.setPixel(x, y, p == kCursorKey ? 0u : (0xFF000000u | p));
        }
    }
    picture.Free();
    // The hot spot is the centre of the hand.
    stripCursor() = std::make_unique<QCursor>(QPixmap::fromImage(image), kStripCursorSide / 2, kStripCursorSide / 2);
    return true;
}

void freeStripCursor()
{
    if (QWidget* window = cursorWindow().data())
        window->unsetCursor();
    cursorWindow() = nullptr;
    stripCursor().reset();
}

bool stripCursorLoaded() { return stripCursor() != nullptr; }

void showStripCursor(platform::WindowSurface* window, bool show)
{
    QWidget* widget = window ? window->widget() : nullptr;
    if (show) {
        // Showing needs both a window and a loaded cursor.
        if (!widget || !stripCursor())
            return;
        widget->setCursor(*stripCursor());
        cursorWindow() = widget;
        return;
    }
    // Hiding acts only on the window that shows the cursor, so one strip cannot take it away from
    // another's window.
    if (widget && cursorWindow().data() == widget) {
        widget->unsetCursor();
        cursorWindow() = nullptr;
    }
}

}  // namespace shell
