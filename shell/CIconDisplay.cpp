/*
 * Draws a box of asset icons in a parent window and handles hovering, pressing and scroll-dragging
 * in it. Redraw gives each list item a cell and a picture rectangle, either in rows that scroll
 * vertically or scattered around the centre, and paints the visible icons and their rank badges
 * into a bottom-up canvas. It copies that into a background bitmap before adding the ruler and
 * blitting the box. RedrawItem restores the background and draws only the hovered icon, framed, so
 * hovering needs no new layout. Create must run before any drawing, and Release drops the list and
 * parent so later redraws return at once.
 */
#include "shell/CIconDisplay.h"

#include <QCursor>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "collection/CAssetBase.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/RankBadges.h"
#include "imaging/ImgSAT32.h"
#include "platform/DeviceContext.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CStatusInfoBar.h"
#include "shell/HandCursors.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"

using platform::ColourRef;
using platform::DeviceContext;
using platform::Point;
using platform::colourRef;

namespace {

// The grid: first row, gaps and columns; full-size icons step by a fixed 130.
constexpr int kFirstRowY = 20;
constexpr int kGap = 15;
constexpr int kFullColumnX = 10;
constexpr int kHalfColumnX = 12;
constexpr int kFullStep = 130;
// Every cell and picture moves by this after the grid layout.
constexpr int kGridShiftX = -6;
// How far a scattered icon may land from the centre, either way.
constexpr int kScatter = 200;
// Distance between the ruler's grip lines; DrawRuler also uses it as the modulus for the lines'
// scroll phase.
constexpr int kGripSpacing = 16;

// The scroll ruler and the arrows in the screens' look.
constexpr ColourRef kTrackColour = platform::colourRefFromPixel(look::kRaised);
constexpr ColourRef kLightPen = platform::colourRefFromPixel(look::kEdgeLight);
constexpr ColourRef kDarkPen = platform::colourRefFromPixel(look::kGround);
constexpr uint32_t kArrowFill = look::kTextDim;

// The item panel: where it sits in the parent, its font and colours.
constexpr platform::Rect kPanelRect{150, 390, 324, 550};
constexpr ColourRef kPanelText = platform::colourRefFromPixel(look::kText);
constexpr uint32_t kPanelFill = look::kPanel;
constexpr int kPanelPoints = 9;

// Takes a box-relative point; the right and bottom edges are outside.
bool insideBox(Point p, int width, int height) { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }

QPoint qt(Point p) { return QPoint(p.x, p.y); }

}  // namespace

CIconDisplay::CIconDisplay() = default;

CIconDisplay::~CIconDisplay()
{
    // Release runs first so the list and panel are let go before the bitmaps are freed.
    Release();
    m_canvas.Free();
    m_background.Free();
}

void CIconDisplay::Create(const platform::Rect& rect, platform::WindowSurface* parent, const std::string&)
{
    m_rect = rect;
    m_parent = parent;
    const int w = rect.width();
    const int h = rect.height();
    // Arrows and track form a 16-pixel column at the box's right edge. For a 400×300 box the track
    // is {383, 32, 399, 268}, between the up arrow at rows 14 to 22 and the down arrow at rows 278
    // to 286.
    m_upArrow = {w - 17, 14, w - 1, 22};
    m_downArrow = {w - 17, h - 22, w - 1, h - 14};
    m_track = {w - 17, 32, w - 1, h - 32};

    m_list = std::make_unique<CGizmoBucketDB>();
    m_list->displayWidth = kDisplaySide;
    m_list->displayHeight = kDisplaySide;
    // A box with no area gets no bitmaps, and Redraw and RedrawItem then return without drawing.
    if (w > 0 && h > 0) {
        m_canvas.Create(w, h);
        m_background.Create(w, h);
    }

    m_panel = std::make_unique<CStatusInfoBar>();
    m_panel->Create(kPanelRect, parent, kLayoutText, "", false);
    m_panel->SetFont(look::kTypeface, kPanelText, 1, kPanelPoints);
    m_panel->fillColour = kPanelFill;
}

void CIconDisplay::Release()
{
    if (m_list) {
        m_list->Clear();
        m_list.reset();
    }
    // With no parent, Redraw and RedrawItem return at once, and SetPointer leaves the cursor
    // alone.
    m_parent = nullptr;
    if (m_panel)
        m_panel->owner = nullptr;
}

void CIconDisplay::Redraw()
{
    if (!m_parent || !m_canvas.hasPixels())
        return;
    const int count = m_list ? m_list->GetCount() : 0;
    const int w = m_canvas.width();
    const int h = m_canvas.height();
    const int side = IconSide();
    // Every cell starts centred; scattered layout then moves them. For example a 400×300 canvas
    // with side 100 gives cells at {150, 100, 250, 200}.
    const platform::Rect centred{(w >> 1) - (side >> 1), (h >> 1) - (side >> 1), 0, 0};
    m_cells.assign(size_t(count), {centred.left, centred.top, centred.left + side, centred.top + side});
    m_pictures.assign(size_t(count), {});
    m_canvas.Fill(kBackground);

    if (gridLayout)
        LayoutGrid(side);
    else
        LayoutScattered(side);

    DeviceContext& dc = *m_canvas.GetDC();
    for (int i = 0; i < count; ++i) {
        if (PictureInView(i))
            DrawIcon(dc, i);
    }
    // The background is saved before the ruler is drawn, so RedrawItem can restore the icons and
    // draw the ruler again over them.
    Img32::CopyRows(m_canvas, 0, 0, m_background, 0, 0, w, h);
    if (gridLayout)
        DrawRuler(dc);
    dc.flush();
    ShowCanvas();
    // The panel again shows the hovered item, or nothing when the hover index is -1 or past the
    // list's end.
    ShowPanel(m_hoverIndex);
}

void CIconDisplay::LayoutGrid(int side)
{
    const int x0 = m_fullSize ? kFullColumnX : kHalfColumnX;
    // Cells wrap when the next one would pass the canvas's right edge. With side 60 at half size
    // the step is 75, so cells start at x = 12, 87, 162, 237 and 312 on a 400-wide canvas. The
    // next x, 387, ends at 447, past 400, so the row wraps to x = 12, 75 lower.
    const int step = m_fullSize ? kFullStep : side + kGap;
    const int w = m_canvas.width();
    int x = x0;
    int y = kFirstRowY;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i] = {x, y, x + side, y + side};
        x += step;
        if (x + side > w) {
            y += side + kGap;
            x = x0;
        }
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const platform::Rect fit = m_list->GetAt(int(i))->FitRect(side, side);
        // The picture is the item fitted into the cell, placed at the cell's corner. Both are
        // moved by the fixed shift and by scrollOffset, which is never above 0, so scrolling lifts
        // the rows.
        m_pictures[i] = fit.translated(m_cells[i].left, m_cells[i].top).translated(kGridShiftX, scrollOffset);
        m_cells[i] = m_cells[i].translated(kGridShiftX, scrollOffset);
    }
}

void CIconDisplay::LayoutScattered(int side)
{
    const int h = m_canvas.height();
    platform::RandomService& random = platform::Services::random();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const int r1 = random.next();
        const int r2 = random.next();
        // Each random draw is reduced modulo 400 and moved down by 200. For a non-negative draw
        // this gives an offset from -200 to 199.
        platform::Rect cell = m_cells[i].translated(r2 % (2 * kScatter) - kScatter, r1 % (2 * kScatter) - kScatter);
        // Mirrored in height: the top becomes the box height less the top.
        const int top = h - cell.top;
        cell = {cell.left, top, cell.right, top + side};
        m_cells[i] = cell;
        m_pictures[i] = m_list->GetAt(int(i))->FitRect(side, side).translated(cell.left, cell.top);
    }
}

bool CIconDisplay::PictureInView(int index) const
{
    // Counts as in view when any rows overlap the canvas's height, edges included; horizontal
    // position is not checked.
    const platform::Rect& r = m_pictures[size_t(index)];
    return r.bottom >= 0 && r.top <= m_canvas.height();
}

void CIconDisplay::DrawIcon(DeviceContext& dc, int index)
{
    // Display images are made when an item is first drawn: a large list costs what is in view.
    if (!m_list->GetAt(index)->displayImage.hasPixels())
        m_list->LoadDisplayImage(index);
    CAssetBase* item = m_list->GetAt(index);
    const platform::Rect& cell = m_cells[size_t(index)];
    const platform::Rect& picture = m_pictures[size_t(index)];
    // An item with no display image, or with an empty cell, gets only its badge.
    if (item->displayImage.hasPixels() && !cell.isEmpty()) {
        Img32 sized;
        ImgSAT32 table;
        // The image is resampled to the whole cell, then only the part inside both the fitted
        // picture and the canvas is copied.
        if (sized.Create(cell.width(), cell.height()) && table.Build(item->displayImage)) {
            table.ResampleTo(sized);
            // Pending drawing is flushed before pixels are written directly, so the copied rows
            // are not painted over afterwards.
            dc.flush();
            // The part of the picture inside the box, upright: box row y is canvas row h - 1 - y.
            const int w = m_canvas.width();
            const int h = m_canvas.height();
            const platform::Rect clip = picture.intersected({0, 0, w, h}).intersected(cell);
            for (int y = clip.top; y < clip.bottom; ++y) {
                const uint32_t* from = sized.row(y - cell.top) + (clip.left - cell.left);
                std::memcpy(m_canvas.row(h - 1 - y) + clip.left, from, size_t(clip.width()) * sizeof(uint32_t));
            }
        }
        table.Free();
        sized.Free();
    }
    DrawOverlay(*item, cell);
}

void CIconDisplay::DrawOverlay(const CAssetBase& item, const platform::Rect& cell)
{
    const Img32* badge = rankbadges::badgeFor(item.rank, false);
    if (!badge || !badge->hasPixels())
        return;
    // Half-size icons take every other pixel of the badge.
    const int step = m_fullSize ? 1 : 2;
    const int w = m_canvas.width();
    const int h = m_canvas.height();
    for (int r = 0; r * step < badge->height(); ++r) {
        const int y = cell.top + r;
        if (y < 0 || y >= h)
            continue;
        const uint32_t* from = badge->row(r * step);
        uint32_t* to = m_canvas.row(h - 1 - y);
        for (int c = 0; c * step < badge->width(); ++c) {
            const int x = cell.left + c;
            // Zero pixels are left out, so the icon shows through them.
            if (x >= 0 && x < w && from[c * step] != 0)
                to[x] = from[c * step];
        }
    }
}

void CIconDisplay::DrawRuler(DeviceContext& dc)
{
    dc.fillRect(m_track, kTrackColour);
    dc.frameRect(m_track, kDarkPen);

    // The grip lines move with the scroll. Starting at the offset modulo their spacing draws
    // the same lines without walking up from a far scroll position.
    const platform::Pen dark{platform::PenStyle::Solid, 1, kDarkPen};
    const platform::Pen light{platform::PenStyle::Solid, 1, kLightPen};
    // scrollOffset is 0 or less, so the remainder lies in (-16, 0]. At offset -37 the first y is
    // top-5, which is skipped, and lines follow at top+11, top+27 and so on. A line on the top
    // edge is skipped too.
    for (int y = m_track.top + scrollOffset % kGripSpacing; y < m_track.bottom; y += kGripSpacing) {
        if (y <= m_track.top)
            continue;
        dc.selectPen(dark);
        dc.moveTo(m_track.left, y);
        dc.lineTo(m_track.right, y);
        dc.selectPen(light);
        dc.moveTo(m_track.left + 1, y + 1);
        dc.lineTo(m_track.right - 1, y + 1);
    }

    QPainter& painter = dc.painter();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(look::red(kArrowFill), look::green(kArrowFill), look::blue(kArrowFill)));
    const int upMiddle = (m_upArrow.left + m_upArrow.right) / 2;
    const int downMiddle = (m_downArrow.left + m_downArrow.right) / 2;
    // The up arrow shows only when the grid is scrolled down and can go back; the down arrow
    // always shows.
    if (scrollOffset < 0) {
        const QPoint up[] = {qt({m_upArrow.left, m_upArrow.bottom}), qt({upMiddle, m_upArrow.top}),
                             qt({m_upArrow.right, m_upArrow.bottom})};
        painter.drawPolygon(up, 3);
    }
    const QPoint down[] = {qt({m_downArrow.left, m_downArrow.top}), qt({downMiddle, m_downArrow.bottom}),
                           qt({m_downArrow.right, m_downArrow.top})};
    painter.drawPolygon(down, 3);
    dc.flush();
}

void CIconDisplay::ShowCanvas()
{
    // The canvas is a bitmap: its last row shows at the top of the box.
    m_parent->blitDib(m_rect.left, m_rect.top, m_canvas.pixels(), m_canvas.width(), m_canvas.height(),
                      platform::RowOrder::BottomUp);
}

void CIconDisplay::ShowPanel(int index)
{
    if (!m_panel)
        return;
    const bool valid = m_list && index >= 0 && index < m_list->GetCount();
    m_panel->SetItemInfo(valid ? m_list->GetAt(index) : nullptr);
    m_panel->Draw();
}

void CIconDisplay::RedrawItem(int index, bool withPanel)
{
    // Asking again for the hovered item does nothing, so mouse moves over one icon do not redraw
    // it.
    if (!m_parent || !m_canvas.hasPixels() || index == m_hoverIndex)
        return;
    m_hoverIndex = index;
    const int w = m_canvas.width();
    const int h = m_canvas.height();
    Img32::CopyRows(m_background, 0, 0, m_canvas, 0, 0, w, h);
    DeviceContext& dc = *m_canvas.GetDC();
    const bool named = index >= 0 && size_t(index) < m_pictures.size() && m_list && index < m_list->GetCount();
    if (named && PictureInView(index)) {
        DrawIcon(dc, index);
        dc.selectPen({platform::PenStyle::Solid, 1, colourRef(255, 255, 255)});
        // The badge is drawn again after the frame so it stays above it.
        dc.selectBrush({true, colourRef(0, 0, 0)});
        dc.rectangle(m_pictures[size_t(index)]);
        dc.flush();
        DrawOverlay(*m_list->GetAt(index), m_cells[size_t(index)]);
    }
    if (gridLayout)
        DrawRuler(dc);
    dc.flush();
    ShowCanvas();
    ShowPanel(withPanel ? index : -1);
}

int CIconDisplay::HitTest(float fx, float fy) const
{
    const float w = float(m_rect.width());
    const float h = float(m_rect.height());
    int best = -1;
    float bestDistance = 1e8f;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const platform::Rect& c = m_cells[i];
        // The pointer arrives as fractions of the box; cell centres are scaled the same way, and
        // the nearest centre wins. For a 400×300 box, a centre at (200, 150) is (0.5, 0.5). Ties
        // keep the earlier item, and -1 comes back only when there are no cells.
        const float dy = float((c.top + c.bottom) / 2) / h - fy;
        const float dx = float((c.left + c.right) / 2) / w - fx;
        const float distance = std::sqrt(dy * dy + dx * dx);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

void CIconDisplay::SetZoom(bool full)
{
    m_fullSize = full;
    // The display is redrawn at once at the new size.
    m_sizeShift = full ? 0 : 1;
    Redraw();
}

int CIconDisplay::ItemAt(Point boxPoint) const
{
    // Searches from the last picture back, so where pictures overlap the one drawn later wins.
    for (int i = int(m_pictures.size()) - 1; i >= 0; --i) {
        if (m_pictures[size_t(i)].contains(boxPoint))
            return i;
    }
    return -1;
}

void CIconDisplay::OnLButtonDown(unsigned flags, Point point)
{
    const Point box{point.x - m_rect.left, point.y - m_rect.top};
    if (!insideBox(box, m_rect.width(), m_rect.height())) {
        RedrawItem(-1, true);
        return;
    }
    pressedIndex = ItemAt(box);
    // A drag starts only on an empty spot of the grid; pressing an item or pressing in scattered
    // layout never scrolls.
    if (pressedIndex < 0 && gridLayout) {
        dragging = true;
        m_lastDragY = point.y;
    } else {
        dragging = false;
    }
    // Hover, pointer and panel are then updated as for a move.
    OnMouseMove(flags, point);
}

void CIconDisplay::OnMouseMove(unsigned flags, Point point)
{
    const bool leftDown = (flags & CUIBar::kLeftButton) != 0;
    const Point box{point.x - m_rect.left, point.y - m_rect.top};
    const bool inside = insideBox(box, m_rect.width(), m_rect.height());
    int under = -1;
    if (!inside) {
        RedrawItem(-1, true);
    } else {
        under = ItemAt(box);
        if (under >= 0 && !leftDown)
            SetPointer(Pointer::Arrow);
        if (under >= 0) {
            if (under != m_hoverIndex)
                RedrawItem(under, true);
        } else {
            RedrawItem(-1, true);
        }
    }
    if (!gridLayout)
        return;
    // A scroll drag goes on while the button is held, also where the pointer leaves the box.
    if (leftDown && dragging) {
        SetPointer(Pointer::ClosedHand);
        m_hoverIndex = -1;
        // Each step adds the pointer's vertical movement since the last event and is capped at 0,
        // so the first row cannot move below its place. At -40, a 60-pixel move down gives 0. The
        // hover index is cleared so Redraw shows an empty panel.
        scrollOffset = std::min(0, scrollOffset + (point.y - m_lastDragY));
        Redraw();
        m_lastDragY = point.y;
    } else if (inside && under < 0) {
        SetPointer(Pointer::OpenHand);
    }
}

void CIconDisplay::OnDoubleClick(Point point)
{
    const Point box{point.x - m_rect.left, point.y - m_rect.top};
    // A double click on an empty grid spot scrolls back to the first row.
    if (ItemAt(box) >= 0 || !gridLayout)
        return;
    scrollOffset = 0;
    Redraw();
}

void CIconDisplay::SetPointer(Pointer pointer)
{
    // The pointer is recorded even without a widget; Unchanged leaves the cursor as it is.
    m_pointer = pointer;
    QWidget* window = m_parent ? m_parent->widget() : nullptr;
    if (!window)
        return;
    switch (pointer) {
    case Pointer::Arrow:
        window->setCursor(Qt::ArrowCursor);
        break;
    case Pointer::ClosedHand:
        window->setCursor(shell::handCursor(true));
        break;
    case Pointer::OpenHand:
        window->setCursor(shell::handCursor(false));
        break;
    case Pointer::Unchanged:
        break;
    }
}
