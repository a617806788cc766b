#include "shows/CGizmoControl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "collection/CAssetBase.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "collection/DateText.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/DeviceContext.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CIconDisplay.h"
#include "shell/CUIBar.h"
#include "shell/Look.h"

using platform::ColourRef;
using platform::DeviceContext;
using platform::Point;
using platform::Rect;

namespace {

constexpr char kPaintPicture[] = "paint_image.dat";
constexpr char kCaptionPattern[] = "%B %d, %Y";

// The chart in the screens' look: a panel with faint grid lines, light labels, the accent for
// selected topics and for the one under the pointer.
ColourRef ref(uint32_t pixel) { return platform::colourRefFromPixel(pixel); }
constexpr uint32_t kChartGround = look::kPanel;
constexpr uint32_t kGridLine = 0x323840;  // between the panel and a separator: barely there
constexpr uint32_t kOutline = look::kTextDim;
constexpr uint32_t kHighlight = look::kAccent;
constexpr uint32_t kLabelFill = look::kRaised;
constexpr uint32_t kLabelSelectedFill = look::kAccentFill;
constexpr int kLabelHeight = 14;
constexpr int kLabelTopAboveBase = 25;
constexpr int kLabelBottomAboveBase = 11;
constexpr int kTickBottomGap = 2;
constexpr int kGridBottomGap = 6;
constexpr int kChartHeadroom = 25;
// A label's name may run past its box: it is centred in the box widened this much each side.
constexpr int kNameOverhang = 150;

// Chart coordinates stay far inside int whatever the dates: a float that is not a number or
// lies beyond this lands on it.
constexpr float kCoordinateLimit = 1.0e6f;

int clampedInt(float value)
{
    if (!(value == value))
        return 0;
    return int(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// A step of the window in date units, truncated toward zero; never beyond half the int64 range.
int64_t clampedStep(float value)
{
    constexpr float kLimit = 4.0e18f;
    if (!(value == value))
        return 0;
    return int64_t(std::clamp(value, -kLimit, kLimit));
}

bool inside(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

int floorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

platform::FontSpec labelFont()
{
    platform::FontSpec font;
    font.face = look::kTypeface;
    font.height = -look::kTextMin;
    font.weight = 400;
    return font;
}

}  // namespace

CGizmoControl::CGizmoControl() = default;

CGizmoControl::~CGizmoControl()
{
    m_ripple.Stop();
    m_canvas.Free();
}

void CGizmoControl::Setup(platform::WindowSurface* parent, const Rect& rect, const std::string&)
{
    m_parent = parent;
    m_rect = rect;
    m_canvas.Free();
    if (rect.width() > 0 && rect.height() > 0 && m_canvas.Create(rect.width(), rect.height()))
        m_canvas.Fill(kChartGround);

    m_topics.clear();
    m_collectionFirst = 0;
    m_collectionLast = 0;
    m_smallestCount = -1;
    m_largestCount = 0;
    if (g_mainDB && g_mainDB->GetCount() > 0) {
        m_collectionFirst = std::numeric_limits<int64_t>::max();
        m_collectionLast = std::numeric_limits<int64_t>::min();
        // Topics in the order they first appear; spellings that differ only in case are one.
        std::unordered_map<std::string, size_t> rowOf;
        for (int i = 0; i < g_mainDB->GetCount(); ++i) {
            const CAssetBase& item = *g_mainDB->GetAt(i);
            m_collectionFirst = std::min(m_collectionFirst, item.date);
            m_collectionLast = std::max(m_collectionLast, item.date);
            const auto [at, isNew] = rowOf.emplace(platform::toLowerAscii(item.topic), m_topics.size());
            if (isNew) {
                TopicRec row;
                row.name = item.topic;
                row.firstDate = item.date;
                row.lastDate = item.date;
                m_topics.push_back(row);
            }
            TopicRec& row = m_topics[at->second];
            ++row.count;
            row.firstDate = std::min(row.firstDate, item.date);
            row.lastDate = std::max(row.lastDate, item.date);
        }
        for (const TopicRec& row : m_topics) {
            m_largestCount = std::max(m_largestCount, row.count);
            m_smallestCount = m_smallestCount < 0 ? row.count : std::min(m_smallestCount, row.count);
        }
    }
    m_windowStart = m_collectionFirst;
    m_windowEnd = m_collectionLast;
    for (const TopicRec& row : m_topics) {
        m_windowStart = std::min(m_windowStart, row.firstDate);
        m_windowEnd = std::max(m_windowEnd, row.lastDate);
    }
    ClampWindow();
}

void CGizmoControl::ClampWindow()
{
    if (m_windowEnd - m_windowStart < kMinimumWindow) {
        if (m_windowStart > std::numeric_limits<int64_t>::max() - kMinimumWindow)
            m_windowStart = std::numeric_limits<int64_t>::max() - kMinimumWindow;
        m_windowEnd = m_windowStart + kMinimumWindow;
    }
}

void CGizmoControl::SetWindow(int64_t start, int64_t end)
{
    m_windowStart = start;
    m_windowEnd = end;
    ClampWindow();
}

void CGizmoControl::MarkTopicsInBucket(CIconDisplay* strip)
{
    m_strip = strip;
    const CGizmoBucketDB* list = strip ? strip->GetList() : nullptr;
    if (!list)
        return;
    for (TopicRec& row : m_topics) {
        for (int p = 0; p < list->GetCount(); ++p) {
            if (platform::equalNoCase(row.name, list->GetAt(p)->topic)) {
                row.selected = 1;
                break;
            }
        }
    }
}

void CGizmoControl::MarkTopicsOf(const CAssetBucketDB* list)
{
    if (list) {
        for (TopicRec& row : m_topics) {
            for (int p = 0; p < list->GetCount(); ++p) {
                if (platform::equalNoCase(row.name, list->GetAt(p)->topic)) {
                    row.selected = 1;
                    break;
                }
            }
        }
    }
    RebuildIconStrip();
}

// --- Filling the icon strip ---

void CGizmoControl::RebuildIconStrip()
{
    CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
    if (!list)
        return;
    list->RemoveAll();
    if (g_mainDB) {
        for (const TopicRec& row : m_topics) {
            if (row.selected)
                g_mainDB->FillBucketFiltered(*list, row.name, m_rankMask, m_pictures, m_slideShows, m_videos);
        }
        if (!m_searchText.empty())
            g_mainDB->FillBucketBySearch(*list, m_searchText);
    }
    list->Sort(true);
    OfferList();
}

void CGizmoControl::OfferList()
{
    if (CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr) {
        // The strip makes each display image when it first draws the item, so a large
        // selection costs only what is in view.
        list->displayWidth = kDisplaySide;
        list->displayHeight = kDisplaySide;
        m_strip->Redraw();
    }
    Draw();
}

void CGizmoControl::PickRandom()
{
    CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
    if (!list)
        return;
    list->RemoveAll();
    const int count = g_mainDB ? g_mainDB->GetCount() : 0;
    if (count > 1) {
        const int picks = count >= kLargeCollection ? 2 * kRandomPicks : kRandomPicks;
        platform::RandomService& random = platform::Services::random();
        for (int i = 0; i < picks; ++i) {
            const int index = std::abs(random.next() % count);
            const CAssetBase& item = *g_mainDB->GetAt(index);
            if (list->FindByGuid(item.guid) < 0)
                list->AddCopy(item, index, nullptr);
        }
    }
    OfferList();
}

void CGizmoControl::PickNearest(int64_t date, uint32_t colour)
{
    CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
    if (!list)
        return;
    list->RemoveAll();
    if (g_mainDB)
        g_mainDB->FillGizmoNearest(*list, date, colour, kNearestCount);
    list->Sort(true);
    OfferList();
}

void CGizmoControl::ClearTopics()
{
    for (TopicRec& row : m_topics)
        row.selected = 0;
    if (CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr)
        list->RemoveAll();
    OfferList();
}

void CGizmoControl::SelectAllTopics()
{
    SetWindow(m_collectionFirst, m_collectionLast);
    for (TopicRec& row : m_topics) {
        const bool firstIn = row.firstDate >= m_windowStart && row.firstDate <= m_windowEnd;
        const bool lastIn = row.lastDate >= m_windowStart && row.lastDate <= m_windowEnd;
        row.selected = firstIn || lastIn ? 1 : 0;
    }
    RebuildIconStrip();
}

// --- Filters ---

void CGizmoControl::ToggleRank(uint32_t bit)
{
    m_rankMask ^= (bit & kAllRanks);
    RebuildIconStrip();
}

void CGizmoControl::TogglePictures()
{
    m_pictures = !m_pictures;
    RebuildIconStrip();
}

void CGizmoControl::ToggleSlideShows()
{
    m_slideShows = !m_slideShows;
    RebuildIconStrip();
}

void CGizmoControl::ToggleVideos()
{
    m_videos = !m_videos;
    RebuildIconStrip();
}

void CGizmoControl::SetFilterBit(uint32_t bit, bool on)
{
    bit &= kAllRanks;
    m_rankMask = on ? (m_rankMask | bit) : (m_rankMask & ~bit);
}

void CGizmoControl::SetKinds(bool pictures, bool slideShows, bool videos)
{
    m_pictures = pictures;
    m_slideShows = slideShows;
    m_videos = videos;
}

void CGizmoControl::SetTextFilter(const std::string& text)
{
    m_searchText = text;
    RebuildIconStrip();
}

// --- Drawing ---

std::string CGizmoControl::CaptionDate(int64_t date) { return formatLocalDate(date, kCaptionPattern); }

void CGizmoControl::Draw()
{
    if (!m_parent || !m_canvas.hasPixels())
        return;
    if (m_paintMode)
        DrawPaint();
    else
        DrawChart();
}

CGizmoControl::Span CGizmoControl::SpanOf(const TopicRec& topic, float xScale, float yScale) const
{
    const int h = m_rect.height();
    Span span{};
    span.x1 = clampedInt(float(topic.firstDate - m_windowStart) * xScale);
    span.x2 = clampedInt(float(topic.lastDate - m_windowStart) * xScale);
    span.mid = int((int64_t(span.x1) + span.x2) / 2);
    const int length = int(std::min<size_t>(topic.name.size(), 100000));
    const int halfWidth = (length / 2) * kLabelCharWidth;
    const int widen = (length % 2) ? kOddWiden : 0;
    const int base = h - clampedInt(yScale * float(topic.count));
    span.label = Rect{span.mid - halfWidth - widen, base - kLabelTopAboveBase, span.mid + halfWidth + widen,
                      base - kLabelBottomAboveBase};
    // A topic at the window's edge keeps its whole label in the box; its stem stays where it is.
    const int w = m_rect.width();
    if (span.label.right > w)
        span.label = span.label.translated(w - span.label.right, 0);
    if (span.label.left < 0)
        span.label = span.label.translated(-span.label.left, 0);
    return span;
}

Rect CGizmoControl::PlaceLabel(size_t index, const Span& span) const
{
    auto collides = [&](const Rect& box) {
        for (size_t j = 0; j < index; ++j) {
            const Rect& other = m_topics[j].labelRect;
            if (!other.isEmpty() && inside(box, other))
                return true;
        }
        return false;
    };
    const Rect base = span.label;
    if (!collides(base))
        return base;
    const int right = base.right - span.mid;
    const int left = span.mid - base.left;
    const int shifts[] = {right / 2, floorHalf(-left), right, -left};
    Rect box = base;
    for (const int shift : shifts) {
        box = base.translated(shift, 0);
        if (!collides(box))
            return box;
    }
    return box;
}

void CGizmoControl::DrawStems(DeviceContext& dc, const Span& span)
{
    const int h = m_rect.height();
    dc.moveTo(span.mid, span.label.bottom);
    dc.lineTo(span.mid, h - kBaseLineRise);
    dc.moveTo(span.x1, h - kBaseLineRise);
    dc.lineTo(span.x1, h - kTickBottomGap);
    dc.moveTo(span.x2, h - kBaseLineRise);
    dc.lineTo(span.x2, h - kTickBottomGap);
    dc.moveTo(span.x1, h - kBaseLineRise);
    dc.lineTo(span.x2, h - kBaseLineRise);
}

void CGizmoControl::DrawLabel(DeviceContext& dc, size_t index, const Span& span)
{
    TopicRec& topic = m_topics[index];
    const Rect box = PlaceLabel(index, span);
    const uint32_t fill = topic.selected ? kLabelSelectedFill : kLabelFill;
    dc.selectBrush(platform::Brush{false, ref(fill)});
    dc.rectangle(box);
    topic.labelRect = box;
    dc.setTextColour(ref(topic.selected ? look::kTextOnAccent : look::kText));
    Rect text{box.left - kNameOverhang, box.top, box.right + kNameOverhang, box.top + kLabelHeight};
    dc.drawText(topic.name, text, platform::text::Center | platform::text::VCenter | platform::text::SingleLine);
}

void CGizmoControl::DrawChart()
{
    const int w = m_rect.width();
    const int h = m_rect.height();
    m_canvas.Fill(kChartGround);
    DeviceContext& dc = *m_canvas.GetDC();
    const platform::Pen gridPen{platform::PenStyle::Solid, 1, ref(kGridLine)};
    const platform::Pen outlinePen{platform::PenStyle::Solid, 1, ref(kOutline)};
    const platform::Pen highlightPen{platform::PenStyle::Solid, 1, ref(kHighlight)};
    dc.selectBrush(platform::Brush{true, ref(kChartGround)});

    dc.selectPen(gridPen);
    dc.moveTo(0, h - kBaseLineRise);
    dc.lineTo(w, h - kBaseLineRise);
    for (int x = 0; x < w; x += kGridSpacing) {
        dc.moveTo(x, 0);
        dc.lineTo(x, h - kGridBottomGap);
    }

    dc.selectFont(labelFont());
    dc.setTextColour(ref(look::kText));
    dc.setBackgroundMode(platform::BackgroundMode::Transparent);
    dc.selectPen(outlinePen);
    dc.moveTo(0, h - kBaseLineRise);
    dc.lineTo(w, h - kBaseLineRise);

    const float xScale = float(w) / float(m_windowEnd - m_windowStart);
    const float yScale = m_largestCount > 0 ? float(h - kChartHeadroom) / float(m_largestCount) : 0.0f;
    std::vector<Span> spans;
    spans.reserve(m_topics.size());
    for (const TopicRec& topic : m_topics)
        spans.push_back(SpanOf(topic, xScale, yScale));

    for (size_t i = 0; i < m_topics.size(); ++i) {
        if (!m_topics[i].hovered)
            DrawStems(dc, spans[i]);
    }
    for (size_t i = 0; i < m_topics.size(); ++i) {
        if (!m_topics[i].hovered)
            DrawLabel(dc, i, spans[i]);
    }
    dc.selectPen(highlightPen);
    for (size_t i = 0; i < m_topics.size(); ++i) {
        if (m_topics[i].hovered)
            DrawStems(dc, spans[i]);
    }
    for (size_t i = 0; i < m_topics.size(); ++i) {
        if (m_topics[i].hovered)
            DrawLabel(dc, i, spans[i]);
    }

    dc.setTextColour(ref(look::kTextDim));
    Rect start = kStartCaption.translated(-m_rect.left, -m_rect.top);
    dc.drawText(CaptionDate(m_windowStart), start, platform::text::Left | platform::text::VCenter | platform::text::SingleLine);
    Rect end = kEndCaption.translated(-m_rect.left, -m_rect.top);
    dc.drawText(CaptionDate(m_windowEnd), end, platform::text::Right | platform::text::VCenter | platform::text::SingleLine);
    dc.flush();
    ShowCanvas();
}

void CGizmoControl::DrawPaint()
{
    if (m_ripple.running() && m_ripple.picture().hasPixels())
        m_canvas.Resize(m_ripple.picture());
    else
        m_canvas.Fill(kChartGround);
    ShowCanvas();
}

void CGizmoControl::ShowCanvas()
{
    // The canvas is a bitmap: its last row shows at the top of the box.
    m_parent->blitDib(m_rect.left, m_rect.top, m_canvas.pixels(), m_canvas.width(), m_canvas.height(),
                      platform::RowOrder::BottomUp);
}

// --- Input ---

bool CGizmoControl::Inside(Point point) const { return m_rect.contains(point); }

int CGizmoControl::LabelAt(Point relative) const
{
    for (int i = int(m_topics.size()) - 1; i >= 0; --i) {
        if (m_topics[size_t(i)].labelRect.contains(relative))
            return i;
    }
    return -1;
}

void CGizmoControl::RunStep(HeldButton button)
{
    if (m_paintMode)
        return;
    const int w = std::max(m_rect.width(), 1);
    const float span = float(m_windowEnd - m_windowStart);
    const bool zoom = button == kZoomOut || button == kZoomIn;
    const int64_t step = clampedStep(span / float(w) * (zoom ? 15.0f : 10.0f));
    switch (button) {
    case kZoomOut:
        m_windowStart -= step;
        m_windowEnd += step;
        break;
    case kZoomIn:
        m_windowStart += step;
        m_windowEnd -= step;
        break;
    case kPanEarlier:
        m_windowStart -= step;
        m_windowEnd -= step;
        break;
    case kPanLater:
        m_windowStart += step;
        m_windowEnd += step;
        break;
    default: break;
    }
    ClampWindow();
    Draw();
}

void CGizmoControl::OnLButtonDown(Point point)
{
    m_buttonHeld = true;
    const Rect zones[kHeldButtons] = {kPanEarlierZone, kPanLaterZone, kZoomOutZone, kZoomInZone};
    for (int b = 0; b < kHeldButtons; ++b) {
        if (zones[b].contains(point)) {
            RunStep(HeldButton(b));
            m_held[b] = true;
            m_repeatWatch.Reset();
        }
    }
    if (!Inside(point))
        return;
    const Point relative{point.x - m_rect.left, point.y - m_rect.top};
    if (m_paintMode) {
        m_pressPoint = relative;
        const float fx = float(relative.x) / float(m_rect.width());
        const float fy = float(relative.y) / float(m_rect.height());
        const int index = m_strip ? m_strip->HitTest(fx, fy) : -1;
        const CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
        if (const CAssetBase* item = list && index >= 0 ? list->GetAt(index) : nullptr) {
            m_pickedDate = item->date;
            const auto* picture = item->GetType() == CAssetBase::kTypeImage ? dynamic_cast<const CAssetImage*>(item)
                                                                             : nullptr;
            m_pickedColour = picture ? uint32_t(picture->averageColour) & 0xFFFFFFu : kNoPictureColour;
            m_lastDragDistance = 0;
        }
        m_ripple.Splash(fx, 1.0f - fy);
        if (g_dirTree)
            g_dirTree->PlaySoundFile(constants::kSoundPickerSelect, true);
        return;
    }
    if (LabelAt(relative) >= 0)
        return;  // a label acts on release
    m_chartDrag = true;
    m_lastDragPoint = relative;
}

void CGizmoControl::OnMouseMove(unsigned flags, Point point)
{
    const bool in = Inside(point);
    const Point relative{point.x - m_rect.left, point.y - m_rect.top};
    const float fx = float(relative.x) / float(std::max(m_rect.width(), 1));
    const float fy = float(relative.y) / float(std::max(m_rect.height(), 1));

    if (!m_paintMode) {
        if (!m_buttonHeld) {
            const int under = in ? LabelAt(relative) : -1;
            bool changed = false;
            for (size_t i = 0; i < m_topics.size(); ++i) {
                const int32_t wanted = int(i) == under ? 1 : 0;
                changed = changed || m_topics[i].hovered != wanted;
                m_topics[i].hovered = wanted;
            }
            if (changed)
                Draw();
            return;
        }
        if (in && (flags & CUIBar::kLeftButton) && m_chartDrag) {
            const float span = float(m_windowEnd - m_windowStart);
            const int64_t shift = clampedStep(span / float(std::max(m_rect.width(), 1)) *
                                              float(m_lastDragPoint.x - relative.x));
            m_windowStart += shift;
            m_windowEnd += shift;
            ClampWindow();
            m_lastDragPoint = relative;
            Draw();
        }
        return;
    }

    if (!in)
        return;
    if (m_buttonHeld) {
        const float dx = float(relative.x - m_pressPoint.x);
        const float dy = float(relative.y - m_pressPoint.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
        if (std::fabs(distance - m_lastDragDistance) > float(kDragRequery) && list) {
            m_lastDragDistance = distance;
            const int perItem = m_strip->FullSize() ? 2 * kPixelsPerDragItem : kPixelsPerDragItem;
            const int wanted = std::max(1, clampedInt(distance) / perItem);
            for (int p = 0; p < list->GetCount(); ++p)
                list->RelationAt(p)->age = 0;
            if (g_mainDB)
                g_mainDB->FillGizmoNearest(*list, m_pickedDate, m_pickedColour, wanted);
            list->Sort(true);
            list->displayWidth = kDisplaySide;
            list->displayHeight = kDisplaySide;
            m_strip->RedrawItem(-1, false);
            m_strip->Redraw();
        }
        m_ripple.Splash(fx, 1.0f - fy);
        return;
    }
    m_pressPoint = relative;
    if (m_strip)
        m_strip->RedrawItem(m_strip->HitTest(fx, fy), false);
}

void CGizmoControl::OnLButtonUp(Point point)
{
    m_chartDrag = false;
    m_buttonHeld = false;
    for (bool& held : m_held)
        held = false;
    if (m_paintMode)
        return;
    const int index = LabelAt(Point{point.x - m_rect.left, point.y - m_rect.top});
    if (index >= 0 && g_mainDB) {
        m_topics[size_t(index)].selected = m_topics[size_t(index)].selected ? 0 : 1;
        RebuildIconStrip();
    }
}

void CGizmoControl::OnTimer()
{
    if (m_ripple.running() && m_ripple.Step())
        Draw();
    if (!m_buttonHeld)
        return;
    for (int b = 0; b < kHeldButtons; ++b) {
        if (m_held[b] && m_repeatWatch.Seconds() > kRepeatSeconds) {
            m_repeatWatch.Reset();
            RunStep(HeldButton(b));
            break;
        }
    }
}

// --- Paint mode ---

void CGizmoControl::ToggleRipple()
{
    m_paintMode = !m_paintMode;
    if (m_paintMode) {
        if (m_strip)
            m_strip->gridLayout = false;
        StartRipple();
    } else {
        if (m_strip)
            m_strip->gridLayout = true;
        StopRipple();
    }
    Draw();
    if (m_strip)
        m_strip->Redraw();
}

bool CGizmoControl::StartRipple()
{
    if (m_ripple.running() || !g_dirTree)
        return m_ripple.running();
    Img32 picture;
    if (!picture.LoadAny(g_dirTree->systemFolder + "/" + kPaintPicture))
        return false;
    // Loaded top row first; the box shows its canvas as a bitmap, last row at the top.
    picture.FlipVertical();
    return m_ripple.Start(std::move(picture));
}

void CGizmoControl::StopRipple() { m_ripple.Stop(); }
