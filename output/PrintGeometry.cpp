/*
 * Places pictures and texts on printed pages and on the preview. Each layout is looked up in a
 * table by id, kind and list position. MeasurePage gives the page's aspect, and ComposePage lays a
 * page out in fractions of the page height: x runs from 0 to pageAspect, y from 0 to 1.
 * PrinterScale or PreviewScale then maps those fractions to pixels through ToPixels and
 * CellToPixels, and the Fit, Inset, ShadowAndBorder and CropMarks helpers place a picture, its
 * album frame and its marks inside a cell. The rest counts pages, sets the page buttons, tidies
 * the page-range fields and splits a mosaic poster into pages.
 */
#include "output/PrintGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace output {

using platform::Point;
using platform::Rect;

// The last row, kInvalidLayout at index kLayoutCount, ends every search over the table and lends
// GetLayoutName its name for an unknown id.
const PrintLayoutEntry PrintLayoutTable[kLayoutCount + 1] = {
    {kAlbumPortraitOne, "1 per page -- portrait", kPrintAlbum, 0, 1},
    {kAlbumPortraitTwo, "2 per page -- portrait", kPrintAlbum, 2, 2},
    {kAlbumLandscapeOne, "1 per page -- landscape", kPrintAlbum, 1, 1},
    {kAlbumLandscapeTwo, "2 per page -- landscape", kPrintAlbum, 3, 2},
    {kAlbumPanorama, "Panorama (landscape)", kPrintAlbum, 4, 1},
    {kPicturesOne, "1 per page", kPrintPictures, 0, 1},
    {kPicturesTwo, "2 per page", kPrintPictures, 1, 1},
    {kPicturesThreeSmall, "3 per page -- 3.5 x 5", kPrintPictures, 2, 1},
    {kPicturesThreeLarge, "3 per page -- 4 x 6", kPrintPictures, 3, 1},
    {kPicturesFour, "4 per page", kPrintPictures, 4, 1},
    {kPicturesWallet, "Wallet   (9 per page)", kPrintPictures, 5, 1},
    {kPicturesAllInOne, "All in one page", kPrintPictures, 6, 0},
    {kMosaicOnePage, "1 page", kPrintMosaic, 0, 1},
    {kMosaicTwoAcross, "2 pages across", kPrintMosaic, 1, 1},
    {kMosaicThreeAcross, "3 pages across", kPrintMosaic, 2, 1},
    {kMosaicFourAcross, "4 pages across", kPrintMosaic, 3, 1},
    {kInvalidLayout, "Invalid Layout", kPrintNone, -1, 0},
};

namespace {

// A linear search that stops at the closing kInvalidLayout row, so that id itself and any unknown
// id give nullptr.
const PrintLayoutEntry* entryOf(int layout)
{
    for (const PrintLayoutEntry& e : PrintLayoutTable) {
        if (e.id == kInvalidLayout)
            break;
        if (e.id == layout)
            return &e;
    }
    return nullptr;
}

// The design grid: layouts are drawn on 203 x 264 units over the printable area.
constexpr float kGridWidth = 203.0f;
constexpr float kGridHeight = 264.0f;

// Maps a box in grid units to page fractions: with aspect 0.77, left 25 becomes 0.77 * 25 / 203 ≈
// 0.095 and top 38 becomes 38 / 264 ≈ 0.144.
FRect grid(float aspect, float left, float top, float right, float bottom)
{
    return {aspect * left / kGridWidth, top / kGridHeight, aspect * right / kGridWidth, bottom / kGridHeight};
}

// Truncates toward zero, so a negative value such as -27.25 becomes -27 rather than -28.
int truncated(double v) { return int(v); }

// A box in grid units together with the text layout flags used when a text is drawn into it.
struct AlbumBox {
    float l, t, r, b;
    unsigned flags;
};

// One album layout: one or two picture cells, whether those cells are turned, and the boxes for
// the title, one caption per cell and the page number.
struct AlbumLayout {
    int cells;
    AlbumBox cell[2];
    bool turned;
    AlbumBox title;
    AlbumBox caption[2];
    AlbumBox pageNumber;
};

using namespace textflags;

// Indexed by the layout id itself in composeAlbum, so the five album ids must be 0 to 4 in this
// order.
const AlbumLayout kAlbumLayouts[5] = {
    // 0 "1 per page -- portrait"
    {1, {{25, 38, 196, 208, 0}, {}}, false, {81, 5, 196, 15, Center},
     {{50, 219, 166, 238, Center | WordBreak}, {}}, {171, 244, 196, 254, Right | VCenter}},
    // 1 "2 per page -- portrait"
    {2, {{81, 17, 196, 131, 0}, {81, 137, 196, 251, 0}}, false, {81, 5, 196, 15, Center},
     {{28, 17, 78, 131, WordBreak}, {28, 137, 78, 251, VCenter | WordBreak}}, {171, 252, 196, 262, Right | VCenter}},
    // 2 "1 per page -- landscape"
    {1, {{13, 17, 184, 188, 0}, {}}, true, {36, 192, 56, 260, Center | VCenter | WordBreak},
     {{111, 204, 171, 234, Center | VCenter | WordBreak}, {}}, {186, 17, 196, 32, Right | VCenter}},
    // 3 "2 per page -- landscape"
    {2, {{60, 135, 183, 258, 0}, {60, 5, 183, 128, 0}}, true, {19, 52, 29, 203, Center | VCenter},
     {{44, 135, 54, 258, Center}, {44, 5, 54, 128, Center}}, {186, 5, 196, 30, Right | VCenter}},
    // 4 "Panorama (landscape)"
    {1, {{73, 5, 185, 258, 0}, {}}, true, {25, 42, 35, 221, Center | VCenter},
     {{49, 74, 65, 189, Center | WordBreak}, {}}, {188, 5, 198, 35, Right | VCenter}},
};

FRect gridBox(float aspect, const AlbumBox& b) { return grid(aspect, b.l, b.t, b.r, b.b); }

// A missing proportions callback and any unusable value both give 1, a square.
float proportionsOf(const ComposeInput& in, int item)
{
    return SafeProportions(in.proportions ? in.proportions(item) : 1.0f);
}

bool isTwoPerPageAlbum(int layout) { return layout == kAlbumPortraitTwo || layout == kAlbumLandscapeTwo; }

void composeAlbum(const ComposeInput& in, ComposedPage& page)
{
    const AlbumLayout& a = kAlbumLayouts[in.layout];
    const float w = in.pageAspect;
    // A two-per-page album page always starts at an even item, so item 5 belongs to the page that
    // starts at item 4.
    page.pageFirstItem = isTwoPerPageAlbum(in.layout) ? in.firstItem - in.firstItem % 2 : in.firstItem;
    for (int k = 0; k < a.cells; ++k) {
        page.cells.push_back(gridBox(w, a.cell[k]));
        page.cellRotated.push_back(a.turned);
    }
    page.pictureAreas = page.cells;

    // A caption past the last item is empty, so the second caption of an odd last page stays
    // blank.
    auto captionOf = [&](int item) {
        return item < in.itemCount && in.caption ? in.caption(item) : std::string();
    };
    page.textBoxes.push_back({PrintTextBox::kTitle, gridBox(w, a.title), a.title.flags, in.title});
    page.textBoxes.push_back({PrintTextBox::kFirstCaption, gridBox(w, a.caption[0]), a.caption[0].flags,
                              captionOf(page.pageFirstItem)});
    if (a.cells == 2) {
        page.textBoxes.push_back({PrintTextBox::kSecondCaption, gridBox(w, a.caption[1]), a.caption[1].flags,
                                  captionOf(page.pageFirstItem + 1)});
    }
    // Replaced by the page's number when drawn.
    page.textBoxes.push_back({PrintTextBox::kPageNumber, gridBox(w, a.pageNumber), a.pageNumber.flags, "#"});
}

// A portrait picture is turned, and its ratio inverted so that a ≥ 1. If two cells 0.485 high,
// with a 0.03 gap between them, fit across the page, they are centred. For example, w = 0.77 and a
// = 1.5 give a * 0.5 = 0.75 ≤ 0.77 and left = (0.77 − 0.7275) / 2 ≈ 0.021. Otherwise both cells
// span the full width, w / a high, one at the top and one at the bottom.
void composeTwoPerPage(const ComposeInput& in, ComposedPage& page)
{
    float a = proportionsOf(in, in.firstItem);
    bool turned = false;
    if (a < 1.0f) {
        turned = true;
        a = 1.0f / a;
    }
    const float w = in.pageAspect;
    if (a * 0.5f <= w) {
        const float left = (w - a * 0.485f) * 0.5f;
        page.cells.push_back({left, 0.0f, left + a * 0.485f, 0.485f});
        page.cells.push_back({left, 0.515f, left + a * 0.485f, 1.0f});
    } else {
        page.cells.push_back({0.0f, 0.0f, w, w / a});
        page.cells.push_back({0.0f, 1.0f - w / a, w, 1.0f});
    }
    page.cellRotated.assign(2, turned);
    page.pictureAreas = page.cells;
}

void composeThreePerPage(const ComposeInput& in, ComposedPage& page)
{
    // Cell corners in grid units (left, top, right, bottom) for the 3.5 x 5 and 4 x 6 sizes.
    static constexpr float kSmall[3][4] = {{9, 16, 98, 143}, {107, 16, 196, 143}, {38, 159, 165, 248}};
    static constexpr float kLarge[3][4] = {{0, 0, 100, 150}, {103, 0, 203, 150}, {26, 156, 176, 256}};
    const auto& cells = in.layout == kPicturesThreeSmall ? kSmall : kLarge;
    // A portrait (or square) picture fills the third cell turned, a landscape one the first two.
    const bool portrait = proportionsOf(in, in.firstItem) <= 1.0f;
    for (int k = 0; k < 3; ++k) {
        page.cells.push_back(grid(in.pageAspect, cells[k][0], cells[k][1], cells[k][2], cells[k][3]));
        // For a portrait first picture only the third cell is turned; for a landscape one the
        // first two are.
        page.cellRotated.push_back(portrait ? k == 2 : k < 2);
    }
    page.pictureAreas = page.cells;
}

}  // namespace

const char* GetLayoutName(int layout)
{
    const PrintLayoutEntry* e = entryOf(layout);
    return e ? e->name : PrintLayoutTable[kLayoutCount].name;
}

int LayoutKind(int layout)
{
    const PrintLayoutEntry* e = entryOf(layout);
    return e ? e->kind : kPrintNone;
}

// Walks list positions from 0 and stops at the first position with no layout, so a kind's
// positions must run without gaps.
std::vector<int> LayoutsOfKind(int kind)
{
    std::vector<int> layouts;
    for (int position = 0;; ++position) {
        const int layout = LayoutAtPosition(kind, position);
        if (layout < 0)
            return layouts;
        layouts.push_back(layout);
    }
}

int LayoutAtPosition(int kind, int position)
{
    for (int i = 0; i < kLayoutCount; ++i) {
        if (PrintLayoutTable[i].kind == kind && PrintLayoutTable[i].listPosition == position)
            return PrintLayoutTable[i].id;
    }
    return -1;
}

// The offsets 0, 5 and 12 number all layouts one after another: album 0–4, pictures 5–11, mosaic
// from 12. For example, "4 per page" at position 4 gets slot 9.
int PictureSlot(int layout)
{
    const PrintLayoutEntry* e = entryOf(layout);
    if (!e)
        return -1;
    const int offset = e->kind == kPrintAlbum ? 0 : e->kind == kPrintPictures ? 5 : 12;
    return e->listPosition + offset;
}

int DefaultLayout(int kind, int itemCount)
{
    switch (kind) {
    case kPrintMosaic: return kMosaicOnePage;
    case kPrintAlbum: return itemCount > 1 ? kAlbumLandscapeTwo : kAlbumLandscapeOne;
    case kPrintPictures: return kPicturesOne;
    default: return kInvalidLayout;
    }
}

// Keeps the height of the default preview frame and moves each side by half of t, the width the
// frame would need to take the page's shape. For a 100 x 200 frame and an 850 x 1100 page, t = 200
// * 850 / 1100 − 100 ≈ 54.5, so each side moves by 27. A page with no width or height leaves the
// measure as it starts.
PageMeasure MeasurePage(int pageWidth, int pageHeight)
{
    PageMeasure m;
    if (pageWidth <= 0 || pageHeight <= 0)
        return m;
    const int defaultWidth = kDefaultPreviewRect.width();
    const int defaultHeight = kDefaultPreviewRect.height();
    const double t = double(defaultHeight) * pageWidth / pageHeight - defaultWidth;
    m.previewRect.left += truncated(-t / 2);
    m.previewRect.right += truncated(t / 2);
    // A page far narrower than the frame is tall still gets a frame one pixel wide.
    m.previewRect.right = std::max(m.previewRect.right, m.previewRect.left + 1);
    m.pageAspect = float(m.previewRect.width()) / float(m.previewRect.height());
    return m;
}

int ItemsPerPage(int kind, int layout, int itemCount)
{
    switch (kind) {
    // With no items "All in one page" still reports 1 per page, which keeps PageCount from
    // dividing by zero.
    case kPrintPictures: return layout == kPicturesAllInOne && itemCount != 0 ? itemCount : 1;
    case kPrintAlbum: return isTwoPerPageAlbum(layout) ? 2 : 1;
    default: return 1;
    }
}

// A mosaic of n pages across has n * n pages, and an id that is not a mosaic gives 0. Other kinds
// round up: 7 items at 2 per page make 4 pages.
int PageCount(int kind, int layout, int itemCount)
{
    if (kind == kPrintMosaic) {
        const int n = GetPagesAcross(layout);
        return n > 0 ? n * n : 0;
    }
    const int perPage = ItemsPerPage(kind, layout, itemCount);
    return itemCount <= 0 ? 0 : (itemCount + perPage - 1) / perPage;
}

// Pages count from 1. A mosaic page number is passed through unchanged.
int CurrentPage(int kind, int firstItem, int itemsPerPage, int posterPage)
{
    if (kind == kPrintMosaic)
        return posterPage;
    return firstItem / std::max(1, itemsPerPage) + 1;
}

PageButtons PageButtonStates(int kind, int layout, int firstItem, int itemCount, int posterPage)
{
    if (kind == kPrintMosaic) {
        const int n = GetPagesAcross(layout);
        return {posterPage > 1, posterPage < n * n};
    }
    // For two-per-page albums, 5 items and firstItem 2 give back and forward both on; at firstItem
    // 4 forward is off, because 4 < 3 fails.
    if (kind == kPrintAlbum && isTwoPerPageAlbum(layout))
        return {firstItem > 1, firstItem < itemCount - 2};
    if (kind == kPrintPictures && layout == kPicturesAllInOne)
        return {};
    return {firstItem > 0, firstItem < itemCount - 1};
}

namespace {

// Stops at the first non-digit, so "12a" gives "12" and "-3" gives "".
std::string leadingDigits(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    return text.substr(0, n);
}

}  // namespace

// Stops at 1,000,000,000 as soon as the value passes it; the long long keeps that step from
// overflowing. No digits give 0.
int FieldValue(const std::string& text)
{
    const std::string digits = leadingDigits(text);
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v > 1000000000)
            return 1000000000;
    }
    return int(v);
}

// An empty field stays empty. A value above the page count becomes the page count, but never less
// than 1, and 0 becomes "1". Otherwise the digits stay as typed, leading zeros and all, so "12x"
// with 20 pages gives "12".
std::string CorrectedStartField(const std::string& text, int pageCount)
{
    const std::string digits = leadingDigits(text);
    if (digits.empty())
        return digits;
    const int v = FieldValue(digits);
    if (v > pageCount)
        return std::to_string(std::max(pageCount, 1));
    if (v == 0)
        return "1";
    return digits;
}

// The value is first held to the page count and then raised to printFrom, so with 0 pages and
// printFrom 1 the field becomes "1".
std::string CorrectedEndField(const std::string& text, int pageCount, int printFrom)
{
    const std::string digits = leadingDigits(text);
    if (digits.empty())
        return digits;
    const int v = FieldValue(digits);
    if (v > pageCount)
        return std::to_string(pageCount);
    if (v < printFrom)
        return std::to_string(printFrom);
    return digits;
}

// %2d pads one-digit numbers with a blank: topic "Trip" with 3, 7 and 2004 gives "Trip  3/
// 7/2004".
std::string DefaultAlbumTitle(const std::string& topic, int month, int day, int year)
{
    char date[48];
    std::snprintf(date, sizeof date, " %2d/%2d/%d", month, day, year);
    return topic + date;
}

// Uses local time, gives a month counted from 1 without padding, and returns "" when the time
// cannot be converted.
std::string DateText(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return text;
}

// NaN, infinity, zero and negative ratios all become 1.
float SafeProportions(float widthOverHeight)
{
    return std::isfinite(widthOverHeight) && widthOverHeight > 0.0f ? widthOverHeight : 1.0f;
}

// Fills an n x n grid row by row, and stops after count cells when count is positive. Each area is
// inset by 0.02 of the page height and 0.02 * w across, whatever n is. A picture wider than tall
// is turned and its ratio inverted, so every cell is portrait-shaped and is cut to width or to
// height by comparing the page aspect w with that ratio. Without ownItems every cell takes the
// first item's shape.
ComposedPage LayoutGrid(int n, int count, const ComposeInput& in, bool ownItems)
{
    ComposedPage page;
    page.layout = in.layout;
    page.cellShowsOwnItem = ownItems;
    page.pageFirstItem = in.firstItem;
    if (n <= 0)
        return page;
    const float w = in.pageAspect;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int k = n * i + j;
            if (count > 0 && k >= count)
                return page;
            // With n = 2 and w = 0.77 the first area runs from (0.0154, 0.02) to (0.3696, 0.48).
            const FRect area{w * float(j) / float(n) + 0.02f * w, float(i) / float(n) + 0.02f,
                             w * float(j + 1) / float(n) - 0.02f * w, float(i + 1) / float(n) - 0.02f};
            float f = proportionsOf(in, ownItems ? k : in.firstItem);
            const bool turned = f > 1.0f;
            if (turned)
                f = 1.0f / f;
            FRect cell = area;
            if (w < f)
                cell.bottom = area.top + (area.right - area.left) / f;
            else
                cell.right = area.left + (area.bottom - area.top) * f;
            page.pictureAreas.push_back(area);
            page.cells.push_back(cell);
            page.cellRotated.push_back(turned);
        }
    }
    return page;
}

ComposedPage ComposePage(const ComposeInput& in)
{
    ComposedPage page;
    page.layout = in.layout;
    page.pageFirstItem = in.firstItem;
    // With no items the page has no cells at all.
    if (in.itemCount <= 0)
        return page;
    // Album, two-per-page and three-per-page layouts fill the page here. Grid layouts return their
    // own page, and mosaic and unknown ids are left without cells.
    switch (in.layout) {
    case kAlbumPortraitOne:
    case kAlbumPortraitTwo:
    case kAlbumLandscapeOne:
    case kAlbumLandscapeTwo:
    case kAlbumPanorama: composeAlbum(in, page); break;
    case kPicturesTwo: composeTwoPerPage(in, page); break;
    case kPicturesThreeSmall:
    case kPicturesThreeLarge: composeThreePerPage(in, page); break;
    case kPicturesOne: return LayoutGrid(1, 0, in, false);
    case kPicturesFour: return LayoutGrid(2, 0, in, false);
    case kPicturesWallet: return LayoutGrid(3, 0, in, false);
    case kPicturesAllInOne: {
        // One more than the whole square root: 3 items get a 2 x 2 grid, while 4 items get 3 x 3
        // with the count leaving the spare cells out.
        const int n = int(std::sqrt(double(in.itemCount))) + 1;
        return LayoutGrid(n, in.itemCount, in, true);
    }
    default: break;
    }
    return page;
}

// Maps fractions straight to printer pixels by the page height, with border, shadow and crop-mark
// sizes fixed in pixels.
PageScale PrinterScale(int pageHeight)
{
    PageScale s;
    s.scale = float(pageHeight);
    s.borderWidth = 10;
    s.shadowWidth = 38;
    s.shadowOffset = 50;
    s.cropMarkGap = 60;
    s.cropMarkLength = 28;
    return s;
}

// Shifts by the preview frame's corner and scales by its height; the frame sizes are left as
// PageScale sets them.
PageScale PreviewScale(const Rect& previewRect)
{
    PageScale s;
    s.originX = float(previewRect.left);
    s.originY = float(previewRect.top);
    s.scale = float(previewRect.height());
    return s;
}

// Each edge is truncated on its own, so a width can come out one pixel off the truncated scaled
// width.
Rect ToPixels(const FRect& r, const PageScale& s)
{
    return {truncated(s.originX + s.scale * r.left), truncated(s.originY + s.scale * r.top),
            truncated(s.originX + s.scale * r.right), truncated(s.originY + s.scale * r.bottom)};
}

// Puts back the truncated scaled size when the edges differ from it by one pixel. With scale 100,
// left 0.106 and right 0.205, ToPixels gives 10 to 20, width 10; 9.9 truncates to 9, so right
// becomes 19, and cells of equal fractional size come out equal in pixels.
Rect CellToPixels(const FRect& r, const PageScale& s)
{
    Rect p = ToPixels(r, s);
    const int width = truncated(s.scale * (r.right - r.left));
    const int height = truncated(s.scale * (r.bottom - r.top));
    if (std::abs(p.width() - width) == 1)
        p.right = p.left + width;
    if (std::abs(p.height() - height) == 1)
        p.bottom = p.top + height;
    return p;
}

// The picture is turned when its orientation differs from the cell's. It is then fitted to the
// width or the height and centred with the area's size, not the cell's. For a 300 x 200 cell and
// area, a = 1.5 fills it exactly, while a = 1 gives 200 x 200 placed 50 pixels in from the left.
Fitted FitPictureCell(float a, const Rect& cell, const Rect& area)
{
    a = SafeProportions(a);
    const int cw = cell.width();
    const int ch = cell.height();
    const int aw = std::max(1, area.width());
    const int ah = std::max(1, area.height());
    Fitted f;
    f.turned = (a >= 1.0f && cw < ch) || (a < 1.0f && ch < cw);
    int w = 0;
    int h = 0;
    bool across = false;  // centred across the area, else down it
    if (f.turned && a >= float(ah) / float(aw)) {
        h = ch;
        w = truncated(ch / a);
        across = true;
    } else if (f.turned) {
        w = cw;
        h = truncated(cw * a);
    } else if (a >= float(aw) / float(ah)) {
        w = cw;
        h = truncated(cw / a);
    } else {
        h = ch;
        w = truncated(ch * a);
        across = true;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    const int left = across ? cell.left + (aw - w) / 2 : cell.left;
    const int top = across ? cell.top : cell.top + (ah - h) / 2;
    f.rect = {left, top, left + w, top + h};
    return f;
}

// Shrinks a cell to leave room for the frame ShadowAndBorder draws outside the picture. The border
// takes b on every side, and the shadow takes sh on the right and on the bottom, or on the top
// when the picture is turned.
Rect InsetAlbumCell(Rect c, bool turned, const AlbumOptions& o, const PageScale& s)
{
    const int b = s.borderWidth;
    const int sh = s.shadowWidth;
    if (o.border) {
        c.left += b;
        if (o.shadow) {
            c.top += turned ? sh : b;
            c.right -= sh;
            c.bottom -= turned ? b : sh;
        } else {
            c.top += b;
            c.right -= b;
            c.bottom -= b;
        }
    } else if (o.shadow) {
        c.right -= sh;
        if (turned)
            c.top += sh;
        else
            c.bottom -= sh;
    }
    return c;
}

// Here a is read as width over height of the upright picture: a turned picture is cw wide and cw *
// a high, or ch high and ch / a wide. A panorama is always set turned, fitted to the cell's width
// when 1 / a reaches preInsetRatio and otherwise to its height. Sides are at least 1, and the
// short side is centred.
Rect FitAlbumCell(int layout, float a, bool turned, const Rect& c, float preInsetRatio)
{
    a = SafeProportions(a);
    const int cw = std::max(1, c.width());
    const int ch = std::max(1, c.height());
    int w = 0;
    int h = 0;
    bool across = false;
    if (layout == kAlbumPanorama) {
        if (1.0f / a >= preInsetRatio) {
            w = cw;
            h = truncated(cw * a);
        } else {
            h = ch;
            w = truncated(ch / a);
            across = true;
        }
    } else if (a <= 1.0f) {
        if (turned) {
            w = cw;
            h = truncated(cw * a);
        } else {
            h = ch;
            w = truncated(ch * a);
            across = true;
        }
    } else if (turned) {
        h = ch;
        w = truncated(ch / a);
        across = true;
    } else {
        w = cw;
        h = truncated(cw / a);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    const int left = across ? c.left + (cw - w) / 2 : c.left;
    const int top = across ? c.top : c.top + (ch - h) / 2;
    return {left, top, left + w, top + h};
}

// The shadow is two strips sh wide that begin off pixels in from the picture's corner, below and
// right, or above and right when turned. The four border strips are b wide and touch without
// overlapping.
Frame ShadowAndBorder(const Rect& p, bool turned, const AlbumOptions& o, const PageScale& s)
{
    Frame f;
    const int L = p.left, T = p.top, R = p.right, B = p.bottom;
    const int b = s.borderWidth, sh = s.shadowWidth, off = s.shadowOffset;
    if (o.shadow) {
        if (turned)
            f.shadow = {{L + off, T - sh, R + sh, T}, {R, T - sh, R + sh, B - off}};
        else
            f.shadow = {{L + off, B, R + sh, B + sh}, {R, T + off, R + sh, B + sh}};
    }
    if (o.border)
        f.border = {{L - b, T - b, R + b, T}, {L - b, T, L, B + b}, {L, B, R + b, B + b}, {R, T, R + b, B}};
    return f;
}

// Eight lines one pixel thick and k long. Each corner of the picture, pushed out by the gap m,
// gets a pair of lines running away from the picture: top-left, top-right, bottom-left, then
// bottom-right.
std::vector<Rect> CropMarks(const Rect& p, const PageScale& s)
{
    const int m = s.cropMarkGap;
    const int k = s.cropMarkLength;
    const int L = p.left - m, T = p.top - m, R = p.right + m, B = p.bottom + m;
    auto left = [k](int x, int y) { return Rect{x - k + 1, y, x + 1, y + 1}; };
    auto right = [k](int x, int y) { return Rect{x, y, x + k, y + 1}; };
    auto up = [k](int x, int y) { return Rect{x, y - k + 1, x + 1, y + 1}; };
    auto down = [k](int x, int y) { return Rect{x, y, x + 1, y + k}; };
    return {left(L, T), up(L, T), right(R, T), up(R, T), left(L, B), down(L, B), right(R, B), down(R, B)};
}

// Unlike ToPixels there is no origin; the scale is the factor times the page height.
Rect TextBoxPixels(const FRect& r, float factor, int pageHeight)
{
    const double s = double(factor) * pageHeight;
    return {truncated(s * r.left), truncated(s * r.top), truncated(s * r.right), truncated(s * r.bottom)};
}

// Rounds firstItem down to its page's first item: firstItem 5 with 2 cells gives page 3.
std::string PageNumberText(int firstItem, int cells)
{
    const int c = std::max(1, cells);
    return std::to_string((firstItem - firstItem % c) / c + 1);
}

// Relies on the four mosaic ids being consecutive; any other id gives -1.
int GetPagesAcross(int layout)
{
    return layout >= kMosaicOnePage && layout <= kMosaicFourAcross ? layout - kMosaicOnePage + 1 : -1;
}

// Poster pages count from 1, row by row: with 3 across, page 5 is the middle piece. Sizes are
// truncated, so the pieces can leave a pixel or so uncovered at the right and bottom.
Rect GetPosterPageRect(const Rect& r, int posterPage, int pagesAcross)
{
    const int n = std::max(1, pagesAcross);
    const int c = (posterPage - 1) % n;
    const int row = (posterPage - 1) / n;
    const float width = float(r.right - r.left);
    const float height = float(r.bottom - r.top);
    Rect p;
    p.left = r.left + truncated(float(c) * width / float(n));
    p.top = r.top + truncated(float(row) * height / float(n));
    p.right = p.left + truncated(width / float(n));
    p.bottom = p.top + truncated(height / float(n));
    return p;
}

// The same piece, kept within the source rectangle.
Rect PosterMarker(const Rect& source, int posterPage, int pagesAcross)
{
    Rect m = GetPosterPageRect(source, posterPage, pagesAcross);
    m.right = std::min(m.right, source.right);
    m.bottom = std::min(m.bottom, source.bottom);
    return m;
}

// Fits and centres the picture inside s with bars on two sides: a = 2 in a 300 x 300 rectangle
// gives a strip 150 high with its top 75 down.
Rect FitMosaicSource(float a, const Rect& s)
{
    a = SafeProportions(a);
    const int sw = s.width();
    const int sh = s.height();
    if (a > float(sw) / float(sh)) {
        const int h = std::max(1, truncated(sw / a));
        const int top = s.top + (sh - h) / 2;
        return {s.left, top, s.right, top + h};
    }
    const int w = std::max(1, truncated(a * sh));
    const int left = s.left + (sw - w) / 2;
    return {left, s.top, left + w, s.bottom};
}

// Multiplies in 64 bits and clamps to 1…INT32_MAX, so large pages with 4 across cannot overflow an
// int.
Rect PosterPicturePlacement(float a, int n, int pageWidth, int pageHeight)
{
    const int64_t width = std::clamp<int64_t>(int64_t(n) * pageWidth, 1, INT32_MAX);
    const int64_t height = std::clamp<int64_t>(int64_t(n) * pageHeight, 1, INT32_MAX);
    return FitMosaicSource(a, {0, 0, int(width), int(height)});
}

// The job name counts pages from 1, while pageIndex counts from 0.
std::string PosterJobName(int pageIndex) { return "Photo mosaic page:" + std::to_string(pageIndex + 1); }

int DefaultTileSize(int layout) { return layout == kMosaicOnePage ? 128 : 256; }

// printFrom and printTo count from 1 and include both ends, while the indices returned count from
// 0: 2 x 2 pages from 2 to 3 give {1, 2}.
std::vector<int> PosterPagesInRange(int across, int down, int printFrom, int printTo)
{
    std::vector<int> pages;
    for (int i = 0; i < across * down; ++i) {
        if (i < printFrom - 1)
            continue;
        if (i > printTo - 1)
            break;
        pages.push_back(i);
    }
    return pages;
}

}  // namespace output
