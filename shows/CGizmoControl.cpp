/*
 * Builds and draws a time chart of the collection's topics, and turns clicks on it into the icon
 * strip's contents. Setup reads the main collection once into topic rows, merged without regard to
 * case, and sets a time window. Draw paints onto an off-screen canvas, placing each in-window
 * topic's label clear of earlier ones and storing it in labelRect, which LabelAt then uses for
 * hover and click hits. Selection and filter changes go through RebuildIconStrip, which refills
 * the strip's list and ends in OfferList, redrawing both strip and chart. Mouse and timer handlers
 * pan and zoom the window, or in paint mode drive the ripple and a nearest-item query; labelRect
 * values hold only after a Draw at the current window and size.
 */
#include "shows/CGizmoControl.h"

#include <QString>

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

// Loaded from the directory tree's system folder when paint mode starts.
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
    // NaN compares unequal to itself, so it goes to 0; other values are clamped, so 3.0e9 becomes
    // 1000000 before the int conversion, which the language leaves undefined for out-of-range
    // floats.
    if (!(value == value))
        return 0;
    return int(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// A step of the window in date units, truncated toward zero; never beyond half the int64 range.
int64_t clampedStep(float value)
{
    // About half of int64's maximum (roughly 9.2e18), which keeps the conversion below defined.
    constexpr float kLimit = 4.0e18f;
    if (!(value == value))
        return 0;
    return int64_t(std::clamp(value, -kLimit, kLimit));
}

// Halves rounding toward negative infinity instead of toward zero: floorHalf(5) is 2 and
// floorHalf(-5) is -3.
int floorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// Labels keep this far apart, so that no outline touches another.
constexpr int kLabelGap = 2;
// A label's box is at least as wide as its name and this much more on each side.
constexpr int kLabelPadding = 4;

bool overlap(const Rect& a, const Rect& b)
{
    // Empty rects never collide, so hidden and not-yet-placed labels are ignored. Boxes closer
    // than kLabelGap count as touching: with a.right 10 and b.left 11, 11 < 12 holds, and they
    // overlap if their rows also come within the gap.
    return !a.isEmpty() && !b.isEmpty() && a.left < b.right + kLabelGap && b.left < a.right + kLabelGap &&
           a.top < b.bottom + kLabelGap && b.top < a.bottom + kLabelGap;
}

// Items without a topic belong to "NO TOPIC", as filing puts them: one row of the chart for both.
std::string topicKey(const std::string& topic)
{
    // Lowercases ASCII letters only; an empty topic takes the kNoTopic text first, so "", kNoTopic
    // and any case variant of it give one key.
    return platform::toLowerAscii(topic.empty() ? std::string(constants::kNoTopic) : topic);
}

bool sameTopic(const std::string& a, const std::string& b) { return topicKey(a) == topicKey(b); }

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
    // The ripple is stopped before the canvas buffer is released.
    m_ripple.Stop();
    m_canvas.Free();
}

void CGizmoControl::Setup(platform::WindowSurface* parent, const Rect& rect, const std::string&)
{
    m_parent = parent;
    m_rect = rect;
    // The canvas matches the box; with zero width or height none is made, and Draw then does
    // nothing.
    m_canvas.Free();
    if (rect.width() > 0 && rect.height() > 0 && m_canvas.Create(rect.width(), rect.height()))
        m_canvas.Fill(kChartGround);

    // Earlier rows and their selection are dropped here; SelectedTopics and SelectTopics carry a
    // choice across a rebuild.
    m_topics.clear();
    m_collectionFirst = 0;
    m_collectionLast = 0;
    m_smallestCount = -1;
    m_largestCount = 0;
    if (g_mainDB && g_mainDB->GetCount() > 0) {
        // The span starts at the extreme values so that the first item sets both ends; with no
        // items it stays 0..0.
        m_collectionFirst = std::numeric_limits<int64_t>::max();
        m_collectionLast = std::numeric_limits<int64_t>::min();
        // Topics in the order they first appear; spellings that differ only in case are one, and
        // items without a topic are those of "NO TOPIC".
        std::unordered_map<std::string, size_t> rowOf;
        for (int i = 0; i < g_mainDB->GetCount(); ++i) {
            const CAssetBase& item = *g_mainDB->GetAt(i);
            m_collectionFirst = std::min(m_collectionFirst, item.date);
            m_collectionLast = std::max(m_collectionLast, item.date);
            // emplace inserts only for a key not yet seen, storing the new row's index; for a
            // repeat key it returns the existing index, so the row keeps the first spelling met.
            const auto [at, isNew] = rowOf.emplace(topicKey(item.topic), m_topics.size());
            if (isNew) {
                TopicRec row;
                row.name = item.topic;
                row.firstDate = item.date;
                row.lastDate = item.date;
                m_topics.push_back(row);
            }
            TopicRec& row = m_topics[at->second];
            // Runs for new rows too, so a row's count starts at 1.
            ++row.count;
            row.firstDate = std::min(row.firstDate, item.date);
            row.lastDate = std::max(row.lastDate, item.date);
        }
        for (const TopicRec& row : m_topics) {
            m_largestCount = std::max(m_largestCount, row.count);
            // m_smallestCount stays -1 when there are no topics; otherwise it is the least count
            // of any row.
            m_smallestCount = m_smallestCount < 0 ? row.count : std::min(m_smallestCount, row.count);
        }
    }
    // The window opens on the whole collection's span; with no items that is 0..0, which
    // ClampWindow widens to 0..1.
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
    // Also catches an inverted window: start 100 and end 50 give a difference of -50, so end
    // becomes 101. Start is first pulled below the int64 maximum so that start + kMinimumWindow
    // cannot overflow.
    if (m_windowEnd - m_windowStart < kMinimumWindow) {
        if (m_windowStart > std::numeric_limits<int64_t>::max() - kMinimumWindow)
            m_windowStart = std::numeric_limits<int64_t>::max() - kMinimumWindow;
        m_windowEnd = m_windowStart + kMinimumWindow;
    }
}

void CGizmoControl::SetWindow(int64_t start, int64_t end)
{
    // The edges are taken as given, even reversed, with no redraw; ClampWindow repairs a short or
    // reversed window.
    m_windowStart = start;
    m_windowEnd = end;
    ClampWindow();
}

void CGizmoControl::MarkTopicsInBucket(CIconDisplay* strip)
{
    // The strip is kept even when it has no list, so later rebuilds look it up again.
    m_strip = strip;
    const CGizmoBucketDB* list = strip ? strip->GetList() : nullptr;
    if (!list)
        return;
    // Only adds selections: rows already selected stay so. Every row is compared with every listed
    // item through topicKey.
    for (TopicRec& row : m_topics) {
        for (int p = 0; p < list->GetCount(); ++p) {
            if (sameTopic(row.name, list->GetAt(p)->topic)) {
                row.selected = 1;
                break;
            }
        }
    }
}

void CGizmoControl::MarkTopicsOf(const CAssetBucketDB* list)
{
    // Unlike MarkTopicsInBucket, a null list still rebuilds the strip from whatever is already
    // selected.
    if (list) {
        for (TopicRec& row : m_topics) {
            for (int p = 0; p < list->GetCount(); ++p) {
                if (sameTopic(row.name, list->GetAt(p)->topic)) {
                    row.selected = 1;
                    break;
                }
            }
        }
    }
    RebuildIconStrip();
}

std::vector<std::string> CGizmoControl::SelectedTopics() const
{
    std::vector<std::string> names;
    for (const TopicRec& row : m_topics)
        if (row.selected)
            names.push_back(row.name);
    return names;
}

void CGizmoControl::SelectTopics(const std::vector<std::string>& names)
{
    // Each row ends selected exactly when some name matches it without case; names matching no row
    // are ignored, and an empty vector clears every selection.
    for (TopicRec& row : m_topics) {
        row.selected = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& name) { return sameTopic(row.name, name); })
                           ? 1
                           : 0;
    }
}

// --- Filling the icon strip ---

void CGizmoControl::RebuildIconStrip()
{
    CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
    // Without a strip or its list nothing happens, not even a redraw.
    if (!list)
        return;
    // Emptied first; with no collection the list stays empty but is still sorted and offered.
    list->RemoveAll();
    if (g_mainDB) {
        for (const TopicRec& row : m_topics) {
            if (!row.selected)
                continue;
            // One filtered query per selected row, using the row's stored spelling with the rank
            // mask and the three kind switches. The NO TOPIC row may be stored as "" or as
            // kNoTopic, depending on which came first in the collection, so a second query with
            // the other spelling gathers both.
            g_mainDB->FillBucketFiltered(*list, row.name, m_rankMask, m_pictures, m_slideShows, m_videos);
            // "NO TOPIC" holds the items without a topic as well.
            if (sameTopic(row.name, {}))
                g_mainDB->FillBucketFiltered(*list, row.name.empty() ? constants::kNoTopic : "", m_rankMask, m_pictures,
                                             m_slideShows, m_videos);
        }
        // Search matches are added after the topic matches, whatever topics are selected, and the
        // sort runs over the combined list.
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
        // Set before the redraw, so the strip makes its images kDisplaySide pixels square.
        list->displayHeight = kDisplaySide;
        m_strip->Redraw();
    }
    // The chart is redrawn even without a strip, so selection marks update.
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
        // One item or none leaves the strip empty; kLargeCollection (24) or more items get 14
        // draws, fewer get 7.
        const int picks = count >= kLargeCollection ? 2 * kRandomPicks : kRandomPicks;
        platform::RandomService& random = platform::Services::random();
        for (int i = 0; i < picks; ++i) {
            // abs keeps the index within 0..count-1 should next() return a negative value, since %
            // then yields a remainder of that sign.
            const int index = std::abs(random.next() % count);
            const CAssetBase& item = *g_mainDB->GetAt(index);
            // A guid already listed is skipped, so repeated draws leave fewer items than picks.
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
    // Emptied even without a collection, which then leaves the strip empty.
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
    // The list is emptied directly rather than rebuilt, so the search text's matches go too until
    // the next rebuild.
    if (CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr)
        list->RemoveAll();
    OfferList();
}

void CGizmoControl::SelectAllTopics()
{
    // The window jumps to the collection's span before the test, and a topic counts if either end
    // date lies inside it.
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
    // Bits outside the five ranks are dropped, so ToggleRank(32) changes nothing but still
    // rebuilds.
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
    // Only the mask changes; the caller rebuilds, so several filters can be set before a single
    // rebuild.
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
    // Needs a parent and a canvas; until Setup has made one with a positive size, this does
    // nothing.
    if (!m_parent || !m_canvas.hasPixels())
        return;
    if (m_paintMode)
        DrawPaint();
    else
        DrawChart();
}

std::string CGizmoControl::LabelText(const TopicRec& topic)
{
    return topic.name.empty() ? std::string(constants::kNoTopic) : topic.name;
}

bool CGizmoControl::InWindow(const TopicRec& topic) const
{
    // True when the topic's span touches the window at all, including one that starts before and
    // ends after it: window 100..200 and topic 50..300 give 300 >= 100 and 50 <= 200.
    return topic.lastDate >= m_windowStart && topic.firstDate <= m_windowEnd;
}

CGizmoControl::Span CGizmoControl::SpanOf(const TopicRec& topic, float xScale, float yScale, int textWidth) const
{
    const int w = m_rect.width();
    const int h = m_rect.height();
    Span span{};
    // Example: a window of 0..1000 on a 500-pixel box gives xScale 0.5, so a topic from 200 to 600
    // spans x 100..300; ends outside the window fall outside 0..w-1.
    span.x1 = clampedInt(float(topic.firstDate - m_windowStart) * xScale);
    span.x2 = clampedInt(float(topic.lastDate - m_windowStart) * xScale);
    // The stem stands in the middle of the part of the span that is in view, so that a topic
    // reaching past the window's edge still hangs from its own span.
    const int left = std::clamp(span.x1, 0, std::max(w - 1, 0));
    const int right = std::clamp(span.x2, 0, std::max(w - 1, 0));
    // A topic from 800 to 1500 has x1 400 and x2 750, clamped to 499, so its stem stands at 449;
    // the sum is taken in 64 bits.
    span.mid = int((int64_t(left) + right) / 2);
    // Capped so that the int arithmetic below stays small for any name.
    const int length = int(std::min<size_t>(LabelText(topic).size(), 100000));
    const int widen = (length % 2) ? kOddWiden : 0;
    // Wide enough for the name as drawn.
    const int halfWidth = std::max((length / 2) * kLabelCharWidth + widen, (textWidth + 1) / 2 + kLabelPadding);
    // yScale puts the largest topic's base kChartHeadroom below the top, so that label's top, 25
    // above its base, is row 0.
    const int base = h - clampedInt(yScale * float(topic.count));
    span.label = Rect{span.mid - halfWidth, base - kLabelTopAboveBase, span.mid + halfWidth,
                      base - kLabelBottomAboveBase};
    return span;
}

Rect CGizmoControl::KeptInside(const Rect& label) const
{
    const int w = m_rect.width();
    // The right edge is checked first, so a label wider than the box ends flush right with its
    // left edge past 0.
    if (label.right > w)
        return label.translated(w - label.right, 0);
    if (label.left < 0)
        return label.translated(-label.left, 0);
    return label;
}

Rect CGizmoControl::PlaceLabel(size_t index, const Span& span) const
{
    // Only labels of earlier rows count; DrawChart has placed them in this pass, while later rows
    // still hold the empty rect it gave them.
    auto collides = [&](const Rect& box) {
        for (size_t j = 0; j < index; ++j) {
            if (overlap(box, m_topics[j].labelRect))
                return true;
        }
        return false;
    };
    const Rect base = KeptInside(span.label);
    // Beside its place first, half and then all of its half width either way, as far as the
    // label still stands over its stem; where all of those are taken, the same a row higher,
    // then a row lower, as far as the chart reaches.
    const int right = span.label.right - span.mid;
    const int left = span.mid - span.label.left;
    // With half widths of 21 each way the order is 0, 10, -11, 21, -21, so each candidate still
    // covers the stem.
    const int shifts[] = {0, right / 2, floorHalf(-left), right, -left};
    const int row = kLabelHeight + kLabelGap;
    // The lowest a label's bottom may reach: kLabelGap above the base line.
    const int lowest = m_rect.height() - kBaseLineRise - kLabelGap;
    std::vector<int> rises{0};
    // Rows above are tried nearest first until a top would pass 0, then rows below until a bottom
    // would pass lowest; KeptInside is applied to every candidate.
    for (int dy = -row; base.top + dy >= 0; dy -= row)
        rises.push_back(dy);
    for (int dy = row; base.bottom + dy <= lowest; dy += row)
        rises.push_back(dy);
    for (const int dy : rises) {
        for (const int shift : shifts) {
            const Rect box = KeptInside(span.label.translated(shift, dy));
            if (!collides(box))
                return box;
        }
    }
    // More labels than the chart has room for: the label keeps its own place.
    return base;
}

void CGizmoControl::DrawStems(DeviceContext& dc, const Span& span, const Rect& label)
{
    // Draws with the pen already selected: a stem from the label's bottom to the base line, a tick
    // at each span end reaching kTickBottomGap from the bottom, and the span itself along the base
    // line.
    const int h = m_rect.height();
    dc.moveTo(span.mid, label.bottom);
    dc.lineTo(span.mid, h - kBaseLineRise);
    dc.moveTo(span.x1, h - kBaseLineRise);
    dc.lineTo(span.x1, h - kTickBottomGap);
    dc.moveTo(span.x2, h - kBaseLineRise);
    dc.lineTo(span.x2, h - kTickBottomGap);
    dc.moveTo(span.x1, h - kBaseLineRise);
    dc.lineTo(span.x2, h - kBaseLineRise);
}

void CGizmoControl::DrawLabel(DeviceContext& dc, const TopicRec& topic)
{
    const Rect& box = topic.labelRect;
    const uint32_t fill = topic.selected ? kLabelSelectedFill : kLabelFill;
    dc.selectBrush(platform::Brush{false, ref(fill)});
    dc.rectangle(box);
    dc.setTextColour(ref(topic.selected ? look::kTextOnAccent : look::kText));
    // As tall as kLabelHeight from the box's top, so the name centres on the label's own height.
    Rect text{box.left - kNameOverhang, box.top, box.right + kNameOverhang, box.top + kLabelHeight};
    dc.drawText(LabelText(topic), text, platform::text::Center | platform::text::VCenter | platform::text::SingleLine);
}

void CGizmoControl::DrawChart()
{
    const int w = m_rect.width();
    const int h = m_rect.height();
    // The whole canvas is cleared each time; nothing of the last frame is kept.
    m_canvas.Fill(kChartGround);
    DeviceContext& dc = *m_canvas.GetDC();
    const platform::Pen gridPen{platform::PenStyle::Solid, 1, ref(kGridLine)};
    const platform::Pen outlinePen{platform::PenStyle::Solid, 1, ref(kOutline)};
    const platform::Pen highlightPen{platform::PenStyle::Solid, 1, ref(kHighlight)};
    dc.selectBrush(platform::Brush{true, ref(kChartGround)});

    dc.selectPen(gridPen);
    dc.moveTo(0, h - kBaseLineRise);
    dc.lineTo(w, h - kBaseLineRise);
    // Grid lines are fixed to the box every kGridSpacing pixels from x 0, not to dates, so they
    // stay put when the window pans.
    for (int x = 0; x < w; x += kGridSpacing) {
        dc.moveTo(x, 0);
        dc.lineTo(x, h - kGridBottomGap);
    }

    dc.selectFont(labelFont());
    dc.setTextColour(ref(look::kText));
    dc.setBackgroundMode(platform::BackgroundMode::Transparent);
    // The base line is drawn again in the outline pen over the grid's.
    dc.selectPen(outlinePen);
    dc.moveTo(0, h - kBaseLineRise);
    dc.lineTo(w, h - kBaseLineRise);

    // Only the topics with dates in the window are drawn; the others have no label to click.
    const float xScale = float(w) / float(m_windowEnd - m_windowStart);
    // With no counts yScale is 0, and every label sits at the box's bottom.
    const float yScale = m_largestCount > 0 ? float(h - kChartHeadroom) / float(m_largestCount) : 0.0f;
    std::vector<Span> spans(m_topics.size());
    std::vector<bool> shown(m_topics.size());
    // Every labelRect is emptied first, so PlaceLabel and LabelAt ignore topics hidden this time
    // and labels not yet placed.
    for (TopicRec& topic : m_topics)
        topic.labelRect = Rect{};
    for (size_t i = 0; i < m_topics.size(); ++i) {
        TopicRec& topic = m_topics[i];
        shown[i] = InWindow(topic);
        if (!shown[i])
            continue;
        // The name's pixel width, measured in the label font selected above, sets the box's least
        // width.
        spans[i] = SpanOf(topic, xScale, yScale, dc.textExtent(QString::fromStdString(LabelText(topic))).x);
        topic.labelRect = PlaceLabel(i, spans[i]);
    }

    // The topic under the pointer last, in the highlight, so that it ends on top.
    for (const bool hovered : {false, true}) {
        // Within each pass stems are drawn before labels, so labels cover any stems crossing them.
        if (hovered)
            dc.selectPen(highlightPen);
        for (size_t i = 0; i < m_topics.size(); ++i) {
            if (shown[i] && bool(m_topics[i].hovered) == hovered)
                DrawStems(dc, spans[i], m_topics[i].labelRect);
        }
        for (size_t i = 0; i < m_topics.size(); ++i) {
            if (shown[i] && bool(m_topics[i].hovered) == hovered)
                DrawLabel(dc, m_topics[i]);
        }
    }
    // The canvas is flushed before being copied to the parent, and the captions are then written
    // straight onto the parent, outside the box.
    dc.flush();
    ShowCanvas();
    DrawCaptions(true);
}

void CGizmoControl::DrawCaptions(bool withDates)
{
    if (!m_parent || m_parent->surface().isNull())
        return;
    // One rect covering both captions; they overlap in the middle, with the start written flush
    // left and the end flush right.
    const Rect strip{std::min(kStartCaption.left, kEndCaption.left), std::min(kStartCaption.top, kEndCaption.top),
                     std::max(kStartCaption.right, kEndCaption.right),
                     std::max(kStartCaption.bottom, kEndCaption.bottom)};
    {
        // The context lives only in the inner block, which ends before the parent is asked to
        // repaint the strip.
        DeviceContext dc(m_parent->surface());
        // Cleared first, so with withDates false the strip is left blank.
        dc.fillRect(strip, ref(kChartGround));
        if (withDates) {
            dc.selectFont(labelFont());
            dc.setBackgroundMode(platform::BackgroundMode::Transparent);
            dc.setTextColour(ref(look::kTextDim));
            constexpr unsigned kOneLine = platform::text::VCenter | platform::text::SingleLine;
            Rect start = kStartCaption;
            dc.drawText(CaptionDate(m_windowStart), start, platform::text::Left | kOneLine);
            Rect end = kEndCaption;
            dc.drawText(CaptionDate(m_windowEnd), end, platform::text::Right | kOneLine);
        }
    }
    m_parent->invalidate(QRect(strip.left, strip.top, strip.width(), strip.height()));
}

void CGizmoControl::DrawPaint()
{
    // Shows the ripple's current picture while it runs and has pixels; otherwise a blank ground.
    if (m_ripple.running() && m_ripple.picture().hasPixels())
        m_canvas.Resize(m_ripple.picture());
    else
        m_canvas.Fill(kChartGround);
    ShowCanvas();
    // The window's dates belong to the chart.
    DrawCaptions(false);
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
    // Coordinates are relative to the box, as labelRect is. Searching from the last lets later
    // rows win where labels overlap, matching the order they are drawn within each pass.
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
    // At least 1, so the division below never divides by zero.
    const int w = std::max(m_rect.width(), 1);
    const float span = float(m_windowEnd - m_windowStart);
    const bool zoom = button == kZoomOut || button == kZoomIn;
    // The step is 15 pixels' worth of time for zoom and 10 for pan: a 1000-second window over 500
    // pixels gives 30 and 20, and zooming in there moves both edges, leaving 940. A one-second
    // window gives a step of 0, so zooming in stops at the minimum.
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
    // A zoom-in on a box under 30 pixels wide can cross the edges; ClampWindow then leaves a
    // kMinimumWindow window at the new start.
    ClampWindow();
    Draw();
}

void CGizmoControl::OnLButtonDown(Point point)
{
    // Set by any press, inside the box or not, and cleared only by OnLButtonUp.
    m_buttonHeld = true;
    const Rect zones[kHeldButtons] = {kPanEarlierZone, kPanLaterZone, kZoomOutZone, kZoomInZone};
    // The zones lie beside the box in screen coordinates, so they are tested before Inside; a hit
    // steps once now, and OnTimer repeats the step while the button stays held.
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
        // The press as a fraction of the box, which is what the strip's HitTest is given.
        const float fx = float(relative.x) / float(m_rect.width());
        const float fy = float(relative.y) / float(m_rect.height());
        const int index = m_strip ? m_strip->HitTest(fx, fy) : -1;
        const CGizmoBucketDB* list = m_strip ? m_strip->GetList() : nullptr;
        // A hit records the item's date and, for pictures, its average colour cut to 24 bits;
        // other kinds stand for kNoPictureColour. A miss keeps the last pick.
        if (const CAssetBase* item = list && index >= 0 ? list->GetAt(index) : nullptr) {
            m_pickedDate = item->date;
            const auto* picture = item->GetType() == CAssetBase::kTypeImage ? dynamic_cast<const CAssetImage*>(item)
                                                                             : nullptr;
            m_pickedColour = picture ? uint32_t(picture->averageColour) & 0xFFFFFFu : kNoPictureColour;
            // Zeroed so that a move more than kDragRequery from the press queries again.
            m_lastDragDistance = 0;
        }
        // y is flipped because the canvas shows its last row at the top.
        m_ripple.Splash(fx, 1.0f - fy);
        if (g_dirTree)
            g_dirTree->PlaySoundFile(constants::kSoundPickerSelect, true);
        return;
    }
    // In the chart, a press on a label starts no drag.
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
        // With no button held only hover changes: exactly the label under the pointer is marked,
        // and the chart is redrawn only when some mark changed.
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
        // Drags only while the press that began off any label is on, the pointer is in the box,
        // and the move carries the left button.
        if (in && (flags & CUIBar::kLeftButton) && m_chartDrag) {
            const float span = float(m_windowEnd - m_windowStart);
            // Moving right turns the window earlier: 1000 seconds over 500 pixels and a 10-pixel
            // move to the right give a shift of -20.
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
        // Queries again only when the distance has changed by more than kDragRequery since the
        // last query; at 50 pixels with 7 pixels per item, 7 items are asked for.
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
        // Splashes on every move while held, flipped as on the press.
        m_ripple.Splash(fx, 1.0f - fy);
        return;
    }
    // With no button held, the strip redraws the item under the pointer.
    m_pressPoint = relative;
    if (m_strip)
        m_strip->RedrawItem(m_strip->HitTest(fx, fy), false);
}

void CGizmoControl::OnLButtonUp(Point point)
{
    // All press state clears on any release, inside the box or not.
    m_chartDrag = false;
    m_buttonHeld = false;
    for (bool& held : m_held)
        held = false;
    if (m_paintMode)
        return;
    // Any release over a label toggles it, wherever the press began; nothing changes without a
    // collection.
    const int index = LabelAt(Point{point.x - m_rect.left, point.y - m_rect.top});
    if (index >= 0 && g_mainDB) {
        m_topics[size_t(index)].selected = m_topics[size_t(index)].selected ? 0 : 1;
        RebuildIconStrip();
    }
}

void CGizmoControl::OnTimer()
{
    // Redraws only when the ripple's Step returns true.
    if (m_ripple.running() && m_ripple.Step())
        Draw();
    if (!m_buttonHeld)
        return;
    // At most one step per tick; the watch is shared, so with several held the lowest-numbered
    // button is the one that repeats.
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
    // The mode flips even when the ripple fails to start, leaving DrawPaint a blank ground; the
    // strip's grid layout is off in paint mode and back on for the chart.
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
    // Already running counts as success; with no directory tree the result is false.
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
