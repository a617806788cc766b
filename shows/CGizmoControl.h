#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Img32.h"
#include "imaging/Stopwatch.h"
#include "imaging/WaterRipple.h"
#include "platform/Geometry.h"

class CAssetBucketDB;
class CIconDisplay;

namespace platform {
class WindowSurface;
}

// The USE screen's content picker: a box of the screen that decides what the icon strip
// offers. Its chart draws every topic of the collection as a labelled span on a time axis, as
// high as the topic has items; clicking a label selects or unselects the topic, and the icon
// strip then holds the items of every selected topic that pass the rank and kind filters, plus
// whatever matches the search text. Dragging the chart or holding the pan buttons moves the
// time window, the zoom buttons widen or narrow it.
//
// In paint mode the box shows a picture under rippling water instead; pressing and dragging on
// it offers items near in date and colour to the icon nearest the pointer.
//
// The picker has no window: the screen forwards its mouse messages and timer ticks (client
// coordinates of the screen) and asks it to draw. The pan and zoom buttons sit at fixed places
// of the screen beside the box.
class CGizmoControl {
public:
    // One row per topic of the collection; topics that differ only in case are one row, under
    // the spelling that comes first in the collection, and items without a topic count as
    // "NO TOPIC".
    struct TopicRec {
        std::string name;
        int32_t count = 0;
        int64_t firstDate = 0;
        int64_t lastDate = 0;
        // Relative to the box; empty until drawn, and while the topic lies outside the window.
        platform::Rect labelRect;
        int32_t selected = 0;
        int32_t hovered = 0;
    };

    // The rank filter's bits: bit 1 << rank for the ranks Unranked to BlueRibbon.
    static constexpr uint32_t kRankUnranked = 1;
    static constexpr uint32_t kRankOneStar = 2;
    static constexpr uint32_t kRankTwoStars = 4;
    static constexpr uint32_t kRankThreeStars = 8;
    static constexpr uint32_t kRankBlueRibbon = 16;
    static constexpr uint32_t kAllRanks = 31;

    // The buttons beside the box, in the screen's client coordinates.
    static constexpr platform::Rect kPanEarlierZone{398, 213, 429, 308};
    static constexpr platform::Rect kPanLaterZone{971, 213, 1003, 309};
    static constexpr platform::Rect kZoomOutZone{430, 312, 473, 340};
    static constexpr platform::Rect kZoomInZone{474, 312, 518, 340};
    // Where the window's first and last dates are written, in the screen's client coordinates:
    // under the box, clear of the topics' ticks along its bottom.
    static constexpr platform::Rect kStartCaption{430, 298, 730, 311};
    static constexpr platform::Rect kEndCaption{668, 298, 968, 311};

    // A held button steps again after this long.
    static constexpr float kRepeatSeconds = 0.2f;
    // The shortest time window shown, in seconds: a window of no length has no scale.
    static constexpr int64_t kMinimumWindow = 1;
    // How many items a paint-mode press offers; the drag offers one per this many pixels (half
    // as many with full-size icons).
    static constexpr int kNearestCount = 15;
    static constexpr int kPixelsPerDragItem = 7;
    // A drag asks again once its distance changed by more than this.
    static constexpr int kDragRequery = 7;
    // Random picks: this many, twice as many from a collection of kLargeCollection or more.
    static constexpr int kRandomPicks = 7;
    static constexpr int kLargeCollection = 24;
    // The colour a paint-mode pick on an item that is no picture stands for.
    static constexpr uint32_t kNoPictureColour = 0x7F7F7F;
    // Display images of the offered items.
    static constexpr int kDisplaySide = 120;

    // Chart measures: the grid's spacing, the base line above the box's bottom, the label's
    // height, and the label's width per character of the name (odd names get kOddWiden more on
    // each side).
    static constexpr int kGridSpacing = 25;
    static constexpr int kBaseLineRise = 14;
    static constexpr int kLabelCharWidth = 7;
    static constexpr int kOddWiden = 7;

    enum HeldButton { kPanEarlier = 0, kPanLater, kZoomOut, kZoomIn, kHeldButtons };

    CGizmoControl();
    virtual ~CGizmoControl();
    CGizmoControl(const CGizmoControl&) = delete;
    CGizmoControl& operator=(const CGizmoControl&) = delete;

    // Builds the chart from the collection: the topics, their spans and the time window. The
    // rectangle is the box in the parent's client coordinates; the name is not used.
    void Setup(platform::WindowSurface* parent, const platform::Rect& rect, const std::string& name);

    // Remembers the icon strip and selects the topics of the items it holds (no redraw).
    void MarkTopicsInBucket(CIconDisplay* strip);
    // Selects the topics of the list's items (the work area's), then rebuilds the icon strip.
    void MarkTopicsOf(const CAssetBucketDB* list);
    // The names of the selected topics, and the selection made exactly those topics (named as
    // the chart merges them, without case; no rebuild): a picker made anew takes the user's
    // choice from the old one.
    std::vector<std::string> SelectedTopics() const;
    void SelectTopics(const std::vector<std::string>& names);

    // Draws the chart, or the rippling picture in paint mode, into the parent window.
    void Draw();

    // Mouse messages in the parent's client coordinates; flags as a move message carries them.
    void OnLButtonDown(platform::Point point);
    void OnMouseMove(unsigned flags, platform::Point point);
    void OnLButtonUp(platform::Point point);
    // Every tick of the screen's fast timer: the ripple's step and the held buttons' repeat.
    void OnTimer();

    // Switches between the chart and paint mode; the icon strip is scattered in paint mode.
    void ToggleRipple();
    bool PaintMode() const { return m_paintMode; }

    // Filters. The toggles rebuild the icon strip; the setters only set.
    void ToggleRank(uint32_t bit);
    void TogglePictures();
    void ToggleSlideShows();
    void ToggleVideos();
    void SetFilterBit(uint32_t bit, bool on);
    void SetFilterBit1(bool on) { SetFilterBit(kRankUnranked, on); }
    void SetFilterBit2(bool on) { SetFilterBit(kRankOneStar, on); }
    void SetFilterBit4(bool on) { SetFilterBit(kRankTwoStars, on); }
    void SetFilterBit8(bool on) { SetFilterBit(kRankThreeStars, on); }
    void SetFilterBit16(bool on) { SetFilterBit(kRankBlueRibbon, on); }
    void SetKinds(bool pictures, bool slideShows, bool videos);
    uint32_t RankMask() const { return m_rankMask; }
    bool Pictures() const { return m_pictures; }
    bool SlideShows() const { return m_slideShows; }
    bool Videos() const { return m_videos; }

    // Stores the search text and rebuilds.
    void SetTextFilter(const std::string& text);
    const std::string& TextFilter() const { return m_searchText; }

    // The icon strip's list made anew from the selected topics, the filters and the search.
    void RebuildIconStrip();
    // A few collection items at random (no sort).
    void PickRandom();
    // The collection items nearest to the date and colour (0x00RRGGBB).
    void PickNearest(int64_t date, uint32_t colour);
    // Every topic unselected, the icon strip emptied.
    void ClearTopics();
    // The whole collection's time window, every topic in it selected.
    void SelectAllTopics();

    // What the chart shows.
    const std::vector<TopicRec>& Topics() const { return m_topics; }
    std::vector<TopicRec>& Topics() { return m_topics; }
    int64_t WindowStart() const { return m_windowStart; }
    int64_t WindowEnd() const { return m_windowEnd; }
    void SetWindow(int64_t start, int64_t end);
    int64_t CollectionFirst() const { return m_collectionFirst; }
    int64_t CollectionLast() const { return m_collectionLast; }
    int32_t SmallestTopicCount() const { return m_smallestCount; }
    int32_t LargestTopicCount() const { return m_largestCount; }
    const platform::Rect& GetRect() const { return m_rect; }
    // The box as drawn, row 0 at the bottom (as a bitmap is shown).
    const Img32& Canvas() const { return m_canvas; }
    const WaterRipple& Ripple() const { return m_ripple; }
    CIconDisplay* IconStrip() const { return m_strip; }
    int64_t PickedDate() const { return m_pickedDate; }
    uint32_t PickedColour() const { return m_pickedColour; }
    bool ButtonHeld() const { return m_buttonHeld; }
    bool Held(HeldButton button) const { return m_held[button]; }

    // The formatted date of a caption: "%B %d, %Y" in local time.
    static std::string CaptionDate(int64_t date);
    // The name a topic's label shows: "NO TOPIC" for the items without one.
    static std::string LabelText(const TopicRec& topic);

private:
    // The chart's geometry of one topic at the current window and scales; the label before it
    // is placed.
    struct Span {
        int x1, x2, mid;
        platform::Rect label;
    };
    Span SpanOf(const TopicRec& topic, float xScale, float yScale, int textWidth) const;
    // Whether any of the topic's dates lie in the time window.
    bool InWindow(const TopicRec& topic) const;
    // The label moved sideways into the box where it reaches past an edge.
    platform::Rect KeptInside(const platform::Rect& label) const;
    // The label's box clear of the labels of the topics before it, where there is room.
    platform::Rect PlaceLabel(size_t index, const Span& span) const;
    void DrawChart();
    void DrawPaint();
    void DrawStems(platform::DeviceContext& dc, const Span& span, const platform::Rect& label);
    void DrawLabel(platform::DeviceContext& dc, const TopicRec& topic);
    // The dates under the box; without them the strip is cleared.
    void DrawCaptions(bool withDates);
    void ShowCanvas();

    // The topic whose label holds the point (relative to the box), searched from the last.
    int LabelAt(platform::Point relative) const;
    bool Inside(platform::Point point) const;
    void RunStep(HeldButton button);
    // Display images are made as the strip draws them; the strip and the picker are redrawn.
    void OfferList();
    void ClampWindow();

    bool StartRipple();
    void StopRipple();

    platform::WindowSurface* m_parent = nullptr;
    platform::Rect m_rect;
    Img32 m_canvas;
    CIconDisplay* m_strip = nullptr;
    int64_t m_windowStart = 0;
    int64_t m_windowEnd = kMinimumWindow;
    int64_t m_collectionFirst = 0;
    int64_t m_collectionLast = 0;
    int32_t m_smallestCount = -1;
    int32_t m_largestCount = 0;
    std::vector<TopicRec> m_topics;

    bool m_paintMode = false;
    platform::Point m_pressPoint;
    int64_t m_pickedDate = 0;
    uint32_t m_pickedColour = kNoPictureColour;
    float m_lastDragDistance = 0;
    bool m_buttonHeld = false;

    uint32_t m_rankMask = kAllRanks;
    std::string m_searchText;
    bool m_pictures = true;
    bool m_slideShows = true;
    bool m_videos = true;

    bool m_chartDrag = false;
    platform::Point m_lastDragPoint;
    Stopwatch m_repeatWatch;
    bool m_held[kHeldButtons] = {};

    WaterRipple m_ripple;
};
