#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Img32.h"
#include "platform/DeviceContext.h"
#include "platform/Geometry.h"
#include "shell/Look.h"

class CAnimBase;
class CAssetBase;
class CAssetBucketDB;
class CUIBar;
class QWidget;
struct ShowHeader;

namespace platform {
class WindowSurface;
}

// A working list shown in a rectangle of a screen's window: a strip of square thumbnails (the
// CHOOSE screen's boxes, the USE screen's work area) or one item filling the rectangle (the
// image editor, the player). Cells are composed in a back buffer that holds its top row first
// and is copied to the window with one blit. The strip owns its list and keeps two indexes into
// it: the current item and the insertion cursor.
//
// Screens attach a strip once, draw it after each change and forward their mouse and key
// messages to it. Operations outside the list do nothing and return null or -1.
class CBucketDisplay {
public:
    enum Alignment { kAlignLeft = 0, kAlignRight = 1, kAlignCentred = 2 };

    static constexpr int kCellSide = 120;
    static constexpr int kCellGap = 12;
    static constexpr int kCellPitch = kCellSide + kCellGap;
    static constexpr int kCentringAnchor = 216;
    static constexpr int kInitialScrollMinimum = -3000;
    // Pixel values of the back buffer, from the theme: strips are panels, and a single
    // picture lies on the ground.
    static constexpr uint32_t kStripBackground = look::kPanel;
    static constexpr uint32_t kSingleItemBackground = look::kGround;
    static constexpr uint32_t kFullScreenBackground = 0x000000;
    // The insertion cursor's cell is always drawn here in a centred strip.
    static constexpr int kCentredCellX = 2 * (kCentringAnchor + 50);

    CBucketDisplay();
    virtual ~CBucketDisplay();
    CBucketDisplay(const CBucketDisplay&) = delete;
    CBucketDisplay& operator=(const CBucketDisplay&) = delete;

    // Sets the modes, the owner and the area, makes the background bar and gives the list the
    // display size of a cell (single item: W x H; horizontal strip: H x H; vertical: W x W).
    void Attach(platform::WindowSurface* owner, bool horizontal, bool scroll, bool singleItem,
                const std::string& backgroundName, bool drawing, const platform::Rect& area);
    // The player's frame buffer over the rectangle: a back buffer of exactly its size, cleared
    // to black and shown as it is.
    void AttachScreenBuffer(platform::WindowSurface* owner, const platform::Rect& area);
    void SetArea(const platform::Rect& area);
    void Layout();
    // A back buffer of the item area's size, cleared; the scroll step becomes W + 12.
    void RecalcLayout();
    // SetArea, Layout, display images re-rendered at the new size, Draw.
    void SetBucket(const platform::Rect& area);

    void Draw();
    // The back buffer into the owner window again, as it is.
    void Redraw();
    // The back buffer into the item-area rectangle of the context, its top row at the top.
    void BlitBackBuffer(platform::DeviceContext& dc);
    void ClearBackBuffer();
    void FreeBackBuffer();

    // Input, in the owner window's client coordinates (HitTest: relative to the area).
    void OnMouseMove(unsigned buttonFlags, platform::Point point);
    void OnLButtonDown(unsigned buttonFlags, platform::Point point);
    void OnKeyDown(int virtualKey);
    int HitTest(platform::Point point);

    CAssetBase* GetAt(int index) const;
    CAssetBase* GetCurrentItem() const;
    // The list's transition at the index.
    CAnimBase* GetItem(int index) const;
    // The current item's picture rectangle inside its display image.
    platform::Rect GetCurrentImageRect() const;
    int GetCount() const;
    CAssetBucketDB* GetBucket() const { return m_list.get(); }

    void Add(const CAssetBase& item);
    void InsertAt(const CAssetBase& item, int index);
    void RemoveAt(int index);
    void MoveCurrentToFront();
    void MoveCurrentLeft();
    void MoveCurrentRight();
    void DeleteAtCursor();
    void ClearBucket();
    void RemoveThrowAway();

    void CursorNext();
    void CursorPrev();
    void CursorFirst();
    void CursorLast();

    void SetCurrentRank(int rank);
    void SetCurrentTopic(const std::string& topic);
    std::string GetCurrentTopic() const;

    // --- Operations on the list as a whole (CBucketDisplayOps.cpp) ---

    // Adds a file, or every file a wildcard matches; the current item is then reset.
    void AddFile(const std::string& pathOrWildcard, bool managed);
    // The file dialog; chosen files are added unmanaged and loaded with progress.
    void AddFilesViaDialog(platform::WindowSurface* progressWindow);
    // Every plain file of the folder but "thumbs.db", managed, then a reload when any came.
    void AddFolder(const std::string& folder, platform::WindowSurface* progressWindow);
    void AddByWildcard(const std::string& pattern);
    // The collection's items of the topic ranked from the limit up to, not including, 5.
    void FillFromTopic(const std::string& topic, int rankLimit);
    // Display images with progress (a key stops it), full pictures freed but the current one's.
    void Reload(platform::WindowSurface* progressWindow);
    void RenderMissing();
    // Every display image re-rendered at the view's cell size.
    void MakeThumbnails();
    // The list handed to the collection, saved, thrown-away items dropped.
    void StoreProcessed(bool fileNewItems);

    // Edits of the single-item view.
    void RotateCurrent(int degrees);
    void SetCurrentSRT(float scale, float angle, float offsetX, float offsetY);
    void AddRedEyeAt(int x, int y);
    void AddBrightness(int delta);
    void AddContrast(int delta);
    void ApplyAutoCorrect();
    void ApplyBlackWhite();
    void ApplySepia();
    void ApplyMirror();
    void ApplySharpen();
    void ApplyDespeckle();
    void RestoreCurrent();
    // The full-picture point an edit at the item-area point (x, y) of the first item concerns.
    platform::Point RedEyePoint(int x, int y) const;

    // The list as a packaged show (pictures fitted into 1280 x 960), entered into the
    // collection as a show item; an older entry of the same path is thrown away. The sized
    // form keeps the older entry. False, with the collection unchanged, when nothing was
    // written.
    bool SaveAsSlideShowFile(const std::string& path, const ShowHeader* fields = nullptr);
    bool SaveAsSlideShowFileSized(int maxWidth, int maxHeight, const std::string& path,
                                  const ShowHeader* fields = nullptr);
    // Told before each item of a show being written (items done, items in all); false stops
    // the save, and nothing is written.
    using SaveProgress = std::function<bool(int done, int total)>;
    // The list as a packaged show in a new file: never over an existing one (a taken name
    // gets the next unique name), entered into the collection like the saves above, under
    // the name it got. Returns that path, "" when nothing was written (nor entered).
    std::string ExportSlideShowFile(int maxWidth, int maxHeight, const std::string& path, bool throwAwayOld,
                                    const SaveProgress& progress = {});
    // A list file or a packaged show, told apart by the first value; false when unread. The
    // folder a package was unpacked into goes to unpackFolder ("" for none).
    bool LoadBucketFile(const std::string& path, std::string* unpackFolder = nullptr);
    // Whether a show file whose first value is this is a packaged show (else a list file).
    static bool IsPackagedShow(int32_t firstValue);

    // Plays a copy of the list in the player window, full screen. 1 when the show did not end
    // on its own (cancelled, Escape, or no player to be had), 0 when it ran to its end.
    int PlayModal(QWidget* ownerWindow, bool loop);
    // Plays a copy of the list windowed inside the rectangle of the owner window, without
    // looping; always 1.
    int PlayModalFrom(const platform::Rect& rect, QWidget* ownerWindow);

    // --- State the screens read and set ---

    platform::WindowSurface* owner = nullptr;
    bool drawing = true;
    bool horizontal = true;
    bool singleItem = false;
    bool fullScreen = false;
    // The player's frame buffer: cleared to black, drawn as it is, never with key help.
    bool screenBuffer = false;
    bool scrollEnabled = false;
    platform::Rect area;
    platform::Rect itemArea;
    platform::Rect scrollBarRect;
    std::vector<platform::Rect> cells;
    Img32 backBuffer;
    int scrollPosition = 0;
    int scrollMinimum = kInitialScrollMinimum;
    int scrollMaximum = 0;
    int scrollStep = kCellSide;
    int alignment = kAlignLeft;
    bool resetScroll = true;
    int currentIndex = -1;
    bool currentGoesFirst = true;
    int insertionCursor = 0;
    int hoverIndex = -1;
    bool pointerInside = false;
    bool dragging = false;
    platform::Point lastDragPoint;
    platform::Rect markers[2] = {platform::Rect{-10, 0, -10, 0}, platform::Rect{-10, 0, -10, 0}};
    // The insertion place is the current choice: the theme's accent.
    platform::ColourRef markerColour = platform::colourRefFromPixel(look::kAccent);
    bool customCursor = true;
    // A horizontal strip's buffer never reaches the last H + 12 columns of its item area. On,
    // they show the strip's background; off, they keep what the window shows there, so a
    // screen may lay another box over them.
    bool fillPastBuffer = true;
    // A horizontal strip whose buffer reaches its whole item area: it is H + 12 columns wider,
    // so the strip shows cells right to its right edge (the USE screen's work area, which no
    // other box overlaps).
    bool bufferCoversArea = false;

    // The buffer column a horizontal strip shows at its item area's left edge (H + 12); 0 for
    // the other modes.
    int StripSourceX() const;
    int ItemAreaWidth() const { return itemArea.width(); }
    int ItemAreaHeight() const { return itemArea.height(); }
    // Whether one item fills the area (the show box, an editor's view, the player's frame
    // buffer) on a window of more device pixels than logical ones: the back buffer and the
    // display images then hold the window's device pixels, so a photo shows at the screen's
    // own resolution. Strips of thumbnails stay in logical pixels.
    bool DevicePixels() const;
    // The size the back buffer and the display images are made at: the item area's, in
    // device pixels where DevicePixels().
    int BufferWidth() const;
    int BufferHeight() const;

private:
    void ResetCurrent();
    bool InsideList(int index) const { return index >= 0 && index < GetCount(); }
    void LayoutHorizontal();
    void LayoutVertical();
    void DrawCells();
    void DrawItem(CAssetBase& item, const platform::Rect& cell);
    void FillMarkers();
    void DrawKeyHelp();
    void selectKeyHelpFont(platform::DeviceContext& dc) const;
    void DrawEmptyHelp();
    void ClampScroll();
    // The cell size display images are rendered at.
    void CellDisplaySize(int& width, int& height) const;
    // Re-render one item's display image at the item area's size and draw (the edits' end).
    void RerenderAndDraw(CAssetBase& item);
    CAssetBase* SingleViewItem(int index) const;
    void FreeFullPicturesButCurrent();
    // The path written, or "".
    std::string SaveShow(int maxWidth, int maxHeight, const std::string& path, const ShowHeader* fields,
                         bool throwAwayOld, bool newFile, const SaveProgress& progress);

    std::unique_ptr<CAssetBucketDB> m_list;
    std::unique_ptr<CUIBar> m_background;
};

namespace shell {

// The cursor strips show while the left button is held over them: a picture of the system
// folder the main screen loads at start and frees at its end.
bool loadStripCursor();
void freeStripCursor();
bool stripCursorLoaded();
// Shows the strip cursor over the window (or takes it away again).
void showStripCursor(platform::WindowSurface* window, bool show);

// Writes the loading progress into the window (nothing without one): what the strips pass to
// CAssetBucketDB::LoadDisplayImagesWithProgress.
std::function<void(int index, int count)> windowProgress(platform::WindowSurface* window);

}  // namespace shell
