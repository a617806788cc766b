#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

// The geometry of printed pages, free of windows, devices and pictures: the layout table, the
// page measure, page counts and ranges, where each layout puts its cells and text boxes, how a
// picture is fitted, turned, inset, shadowed, bordered and crop-marked, and how a mosaic poster
// is cut into pages. The print dialog draws with it, and the data generator draws the layout
// list's pictures with it, so those pictures always show the real arrangement.
//
// Page rectangles are fractions of the page height on both axes: a point (x, y) of the page is
// (origin x + scale * x, origin y + scale * y) in pixels, where scale is the page's height in
// pixels. x runs from 0 to the page's width / height ratio.
namespace output {

enum PrintKind : int { kPrintPictures = 0, kPrintAlbum = 1, kPrintMosaic = 2, kPrintNone = -1 };

enum LayoutId : int {
    kAlbumPortraitOne = 0,
    kAlbumPortraitTwo = 1,
    kAlbumLandscapeOne = 2,
    kAlbumLandscapeTwo = 3,
    kAlbumPanorama = 4,
    kPicturesOne = 5,
    kPicturesTwo = 6,
    kPicturesThreeSmall = 7,  // 3.5 x 5
    kPicturesThreeLarge = 8,  // 4 x 6
    kPicturesFour = 9,
    kPicturesWallet = 10,
    kPicturesAllInOne = 11,
    kMosaicOnePage = 12,
    kMosaicTwoAcross = 13,
    kMosaicThreeAcross = 14,
    kMosaicFourAcross = 15,
    kInvalidLayout = 16,
};
inline constexpr int kLayoutCount = 16;

struct PrintLayoutEntry {
    int id;
    const char* name;
    int kind;
    int listPosition;
    // Distinct items a page shows; 0: all items on one page.
    int itemsPerPage;
};

// Searched in order until the id kInvalidLayout.
extern const PrintLayoutEntry PrintLayoutTable[kLayoutCount + 1];

// "Invalid Layout" for an id not in the table.
const char* GetLayoutName(int layout);
// kPrintNone for an id not in the table.
int LayoutKind(int layout);
// The kind's layouts in the order the layout list shows them.
std::vector<int> LayoutsOfKind(int kind);
// The layout at a list position of the kind, or -1.
int LayoutAtPosition(int kind, int position);
// Where the layout list keeps the layout's picture: its list position plus 0 for album, 5 for
// pictures, 12 for mosaic.
int PictureSlot(int layout);
// The layout a kind opens with: 12 for mosaic, 5 for pictures, and for album 3 with more than one
// item, 2 otherwise.
int DefaultLayout(int kind, int itemCount);

// --- The page and the dialog's preview frame ------------------------------------------------

// The preview frame before a page is measured, in dialog pixels.
inline constexpr platform::Rect kDefaultPreviewRect{635, 69, 910, 427};
inline constexpr float kDefaultPageAspect = 275.0f / 358.0f;

struct PageMeasure {
    platform::Rect previewRect = kDefaultPreviewRect;
    float pageAspect = kDefaultPageAspect;  // width / height of previewRect
};

// The preview frame for a printable area of pageWidth x pageHeight pixels: the default frame's
// height, its width changed by 358 * pageWidth / pageHeight - 275 pixels, half on each side.
PageMeasure MeasurePage(int pageWidth, int pageHeight);

// --- Pages, page buttons and the page range -------------------------------------------------

// The step of the page buttons: pictures: the item count on "All in one page" (when not zero),
// else 1; album: 2 on the two-per-page layouts, else 1; mosaic: 1.
int ItemsPerPage(int kind, int layout, int itemCount);
// Mosaic: n * n for n pages across; otherwise the item count / items per page, rounded up.
int PageCount(int kind, int layout, int itemCount);
// The page a dialog shows: posterPage in mosaic mode, else firstItem / itemsPerPage + 1.
int CurrentPage(int kind, int firstItem, int itemsPerPage, int posterPage);

struct PageButtons {
    bool previous = false;
    bool next = false;
    friend bool operator==(const PageButtons&, const PageButtons&) = default;
};
PageButtons PageButtonStates(int kind, int layout, int firstItem, int itemCount, int posterPage);

// The page range fields as their handlers leave them: the text cut at its first character that
// is not a digit, a value above the page count replaced by the page count, a Start of 0 by 1 and
// an End below the first page by the first page. An empty field stays empty.
std::string CorrectedStartField(const std::string& text, int pageCount);
std::string CorrectedEndField(const std::string& text, int pageCount, int printFrom);
// The integer value of a field's leading digits (0 when there are none).
int FieldValue(const std::string& text);

// The album title a dialog proposes: "%s %2d/%2d/%d" of the topic, month, day and year.
std::string DefaultAlbumTitle(const std::string& topic, int month, int day, int year);
// An item's date as "%d/%d/%d" (month/day/year) of the local time, seconds since 1970.
std::string DateText(int64_t seconds);

// --- Composition ----------------------------------------------------------------------------

struct FRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const FRect&, const FRect&) = default;
};

// Text layout flags, as the page texts use them (the values of platform::text).
namespace textflags {
inline constexpr unsigned Center = 0x1;
inline constexpr unsigned Right = 0x2;
inline constexpr unsigned VCenter = 0x4;
inline constexpr unsigned WordBreak = 0x10;
}  // namespace textflags

struct PrintTextBox {
    enum Kind : int { kTitle = 0, kFirstCaption = 1, kSecondCaption = 2, kPageNumber = 3 };
    int kind = kTitle;
    FRect rect;
    unsigned flags = 0;
    std::string text;
};

// One page laid out: the cells where pictures go (in picture mode each centred in its picture
// area), which cells are turned a quarter (cell 0's flag turns the page's texts too), and the
// text boxes in the order title, first caption, second caption, page number.
struct ComposedPage {
    std::vector<FRect> cells;
    std::vector<FRect> pictureAreas;
    std::vector<char> cellRotated;
    std::vector<PrintTextBox> textBoxes;
    bool cellShowsOwnItem = false;
    int layout = kInvalidLayout;
    // The item in the page's first cell: firstItem, on two-per-page album layouts rounded down
    // to an even index.
    int pageFirstItem = 0;

    int cellCount() const { return int(cells.size()); }
    bool pageTurned() const { return !cellRotated.empty() && cellRotated[0]; }
};

struct ComposeInput {
    int layout = kInvalidLayout;
    float pageAspect = kDefaultPageAspect;
    int firstItem = 0;
    int itemCount = 0;
    // An item's width / height; anything not positive and finite counts as square.
    std::function<float(int item)> proportions;
    // An album caption's text for an item (with its date when the dialog asks for one).
    std::function<std::string(int item)> caption;
    std::string title;
};

// The page of the layout; empty for no items, the mosaic layouts and unknown ones.
ComposedPage ComposePage(const ComposeInput& input);
// An n x n grid over the page (count <= 0: all n * n cells, else only the first count).
ComposedPage LayoutGrid(int n, int count, const ComposeInput& input, bool ownItems);

// A proportion the composition can divide by: width / height, 1 when either is not positive.
float SafeProportions(float widthOverHeight);

// --- Pixels ---------------------------------------------------------------------------------

// Where a page is drawn: its top-left corner and its height in pixels, and the widths that
// differ between the preview and the printed page.
struct PageScale {
    float originX = 0;
    float originY = 0;
    float scale = 1;
    int borderWidth = 4;
    int shadowWidth = 8;
    int shadowOffset = 10;
    int cropMarkGap = 2;
    int cropMarkLength = 2;
};
// Border 10, shadow 38, offset 50, crop marks 60 away and 28 long; origin (0, 0).
PageScale PrinterScale(int pageHeight);
// Border 4, shadow 8, offset 10, crop marks 2 and 2; the frame's corner and height.
PageScale PreviewScale(const platform::Rect& previewRect);

// Each edge origin + scale * fraction, truncated.
platform::Rect ToPixels(const FRect& r, const PageScale& s);
// As ToPixels, with a right or bottom edge one pixel off the truncated scale * size moved to it.
platform::Rect CellToPixels(const FRect& r, const PageScale& s);

// Picture mode: the picture of proportions a in the cell, centred in its picture area; turned
// when a landscape picture meets a portrait cell or the other way round.
struct Fitted {
    platform::Rect rect;
    bool turned = false;
    friend bool operator==(const Fitted&, const Fitted&) = default;
};
Fitted FitPictureCell(float a, const platform::Rect& cell, const platform::Rect& area);

struct AlbumOptions {
    bool border = true;
    bool shadow = false;
};
// The cell shrunk to leave room for the border and the shadow.
platform::Rect InsetAlbumCell(platform::Rect cell, bool turned, const AlbumOptions& o, const PageScale& s);
// The album picture in its inset cell; preInsetRatio is the cell's width / height before the
// inset (the panorama layout compares with it).
platform::Rect FitAlbumCell(int layout, float a, bool turned, const platform::Rect& cell, float preInsetRatio);

// The filled rectangles of the shadow (drawn first, grey) and the border (black) around a picture.
struct Frame {
    std::vector<platform::Rect> shadow;
    std::vector<platform::Rect> border;
};
Frame ShadowAndBorder(const platform::Rect& picture, bool turned, const AlbumOptions& o, const PageScale& s);
inline constexpr unsigned kShadowRgb = 0x4C4C4C;  // RGB(76, 76, 76), a pixel value

// Crop marks: two strokes at each corner of the picture grown by the gap, pointing outward,
// each a line of pixels one wide that starts at the corner pixel.
std::vector<platform::Rect> CropMarks(const platform::Rect& picture, const PageScale& s);

// A text box's rectangle at a resolution factor of the printer's page (1 for the printer,
// kPreviewTextScale for the preview): factor * pageHeight * each fraction, truncated.
inline constexpr float kPreviewTextScale = 0.23f;
platform::Rect TextBoxPixels(const FRect& r, float factor, int pageHeight);
// The page number's text: the page of the first item with cells items a page.
std::string PageNumberText(int firstItem, int cells);

// --- Mosaic posters -------------------------------------------------------------------------

// The mosaic's source picture in the dialog, in dialog pixels.
inline constexpr platform::Rect kMosaicSourceRect{58, 205, 198, 385};

// 1 to 4 for the mosaic layouts, -1 otherwise.
int GetPagesAcross(int layout);
// The part of the rectangle poster page k (1-based, row by row) covers.
platform::Rect GetPosterPageRect(const platform::Rect& r, int posterPage, int pagesAcross);
// The marker over the chosen picture: the page's part of the source rectangle, clipped to it.
platform::Rect PosterMarker(const platform::Rect& source, int posterPage, int pagesAcross);
// The picture of proportions a fitted into the source rectangle, centred.
platform::Rect FitMosaicSource(float a, const platform::Rect& source);
// Where the picture of proportions a lies on the whole poster, n pages across and down of
// pageWidth x pageHeight each: as large as fits keeping its shape, centred; the rest of the
// poster is white. The preview's canvas (preview pages) and every printed page (printer pages)
// take their parts of it (GetPosterPageRect), so the two always agree.
platform::Rect PosterPicturePlacement(float a, int pagesAcross, int pageWidth, int pageHeight);
// "Photo mosaic page:" and the page number.
std::string PosterJobName(int pageIndex);
// 128 for "1 page", 256 for the others; the preview divides by 16.
int DefaultTileSize(int layout);
inline constexpr int kPreviewTileDivisor = 16;
inline constexpr int kMinPosterTileSize = 16;
// The 0-based pages that a range (1-based, inclusive) prints of n * n.
std::vector<int> PosterPagesInRange(int across, int down, int printFrom, int printTo);

}  // namespace output
