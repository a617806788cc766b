#pragma once

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/SurfaceDialog.h"
#include "shell/ScreenBars.h"
#include "shell/WindowDrag.h"
#include "shows/CSShowMgr.h"

class CAssetBase;
class CBucketDisplay;
class CGizmoControl;
class CIconDisplay;
class CInterModeDlg;
class CStatusInfoBar;
class CUIBar;
class QMenu;

// The USE screen: where the user builds a slide show. Along the bottom the work area holds the
// show (a thumbnail strip); above it the icon strip offers collection items, and the content
// picker, a chart of the collection's topics over time, decides what the icon strip offers.
// Everything else is bars of the layout "AuthorMode.txt"; a bar's place among them is its
// action (DoAction). Keys go to the input manager unless a text bar has the focus.
//
// The mode loop opens it and reads the next-mode code it leaves; closing the window from the
// system leaves the code as it was. Enter and Escape never close it.
class CSShowDlg : public platform::SurfaceDialog, public CSShowMgr::Screen {
public:
    // 683 x 454 dialog units.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 738;
    // The bars' actions, by their place in the layout.
    enum Bar : int {
        kBarOneStar = 0,
        kBarTwoStars = 1,
        kBarThreeStars = 2,
        kBarAddAll = 8,
        kBarBlueRibbon = 13,
        kBarSearchText = 14,
        kBarNewShow = 15,
        kBarQuit = 16,
        kBarDelete = 17,
        kBarEdit = 19,
        kBarQuitToo = 20,
        kBarGallery = 21,
        kBarSearch = 22,
        kBarPictures = 23,
        kBarMainScreen = 24,
        kBarIconSize = 25,
        kBarHelp = 27,
        kBarCursorFirst = 28,
        kBarMinimise = 32,
        kBarZoomOut = 33,
        kBarMosaic = 34,
        kBarMoveLeft = 35,
        kBarMoveRight = 36,
        kBarCursorNext = 37,
        kBarOptions = 38,
        kBarPaint = 39,
        kBarZoomIn = 40,
        kBarPreview = 41,
        kBarCursorPrevious = 42,
        kBarPrint = 43,
        kBarUnranked = 44,
        kBarClearSelection = 45,
        kBarCursorLast = 47,
        kBarSaveAndShare = 51,
        kBarSelectAll = 52,
        kBarSlideShows = 55,
        kBarSettings = 56,
        kBarChoose = 57,
        kBarTileGame = 58,
        kBarVideos = 60,
        kBarsNeeded = 61,
    };
    // The popup menu over the work area's current item.
    static constexpr int kCommandOpenFolder = 32787;
    static constexpr int kCommandSetWallpaper = 32791;
    // Timer 0 drives the picker's ripple and held buttons; timer 2 changes the help tip.
    static constexpr int kFastTimer = 0;
    static constexpr int kHelpTimer = 2;
    static constexpr int kFastTimerMs = 1;
    // The strip along the top by which the window is dragged.
    static constexpr platform::Rect kDragStrip{0, 0, 360, 30};
    // Boxes whose layout line is missing.
    static constexpr platform::Rect kDefaultWorkArea{10, 550, 750, 730};
    static constexpr platform::Rect kDefaultIconStrip{200, 200, 600, 540};
    static constexpr platform::Rect kDefaultPicker{300, 300, 800, 550};
    // Each slide counts this much towards the show's size.
    static constexpr int64_t kBytesPerSlide = 0x37000;
    static constexpr char kLeaveQuestion[] = "Are you sure you want to leave this screen and clear the work area?";
    // Asked instead when answering Yes ends the program (the quit bars, closing the window).
    static constexpr char kQuitQuestion[] = "Are you sure you want to quit Quorvane and clear the work area?";

    // The tile game asked for without a picture as the current slide (none, or a video).
    static constexpr char kNoTileGamePicture[] =
        "The tile game is played with the current slide, which must be a picture.\n"
        "Click a picture in the work area first.";

    // makeShow: the CHOOSE screen asked for a new show (its hand-off file, else the last topic's
    // best items, fills the work area). The inter-mode window is hidden once the screen is drawn.
    CSShowDlg(QWidget* parent, CInterModeDlg* interMode, int makeShow);
    ~CSShowDlg() override;

    // OnInitDialog, then the modal run; returns the dialog's result.
    int DoModal();
    bool OnInitDialog();
    void LoadLayout();
    // Makes the boxes that do not exist yet; the first time, fills the work area.
    void CreateBoxes();
    // Draws the whole screen into the surface (making the boxes first when needed).
    void DrawScreen();
    void UpdateStatus();
    void UpdateInfoBox();
    void ResetElementStates();
    // False only when the work area holds items and the user answers No. quitting: Yes ends
    // the program, and the question says so.
    bool ConfirmLeave(bool quitting = false);
    void RepaintNow();

    // Runs the action of the bar at the index; indexes outside the table do nothing.
    void DoAction(int bar) override;
    int BarCount() const override { return m_bars.count(); }
    CUIBar* Bar(int index) override;
    // The popup menu's commands.
    void OnMenuCommand(int command);

    // What the screen holds.
    bool layoutLoaded() const { return m_layoutLoaded; }
    bool boxesCreated() const { return m_boxesCreated; }
    CBucketDisplay* workArea() const { return m_workArea.get(); }
    CIconDisplay* iconStrip() const { return m_iconStrip.get(); }
    CGizmoControl* picker() const { return m_picker.get(); }
    CSShowMgr* inputManager() const { return m_manager.get(); }
    const CSShowMgr::InputRecord& inputRecord() const { return m_record; }
    CStatusInfoBar* countPanel() const { return m_countPanel.get(); }
    CStatusInfoBar* runTimePanel() const { return m_runTimePanel.get(); }
    CStatusInfoBar* sizePanel() const { return m_sizePanel.get(); }
    const std::string& currentTopic() const { return m_currentTopic; }
    const platform::Rect& workAreaRect() const { return m_workAreaRect; }
    // Where a right click opens the menu: the cell of the work area's insertion cursor, in
    // client coordinates; empty when it shows no item.
    platform::Rect CurrentItemZone() const;
    // The popup menu, while it is open (tests close it).
    QMenu* openMenu() const { return m_openMenu; }

    void onTimer(int id) override;

    // The next-mode code a leave action sets before the dialog ends.
    static void SetNextMode(int code);

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void onMessage(const platform::WindowMessage& message) override;

public:
    // The system's close asks the leave question; OK (Enter) does nothing.
    void reject() override;
    void accept() override {}

private:
    void SetUpToggles();
    void FillWorkArea();
    void FillFromHandOff(const std::string& path);
    void DrawBars();
    void DrawBoxes();
    void ShowTip();
    // The text of the focused text bars becomes the current topic.
    void CopyFocusedText();
    bool TextBarHasFocus() const;
    bool WorkAreaHasItems() const;
    // A leave action: the code, then the dialog ends when the user agrees.
    void Leave(int nextMode, const char* sound, bool setFirst);

    // The actions (CSShowDlgActions.cpp).
    void CountAction(int counter);
    // The work area's item at its insertion cursor; null when it holds none.
    CAssetBase* CurrentWorkItem() const;
    void RedrawWorkArea();
    void Preview();
    void RunOptions();
    // After the collection changed under the screen (announced by an options run): the show
    // drops items whose files have gone, the icon strip and the picker are made anew from the
    // collection.
    void CollectionChanged();
    void RunSaveAndShare();
    void RunPrint();
    void RunMosaic();
    void RunTileGame();
    void RunGallery();
    void LaunchGallery(const std::string& path);
    void RunSettings();
    void EditCurrent();
    void EditPicture();
    void EditVideo();
    // The icon strip's item of the same GUID becomes a copy of the item.
    void ReplaceInIconStrip(const CAssetBase& item, int dbIndex);
    void NewShow();
    void DeleteCurrent();
    void MoveCurrent(bool right);
    void MoveCursor(int bar);
    // A copy of the item after the insertion cursor's item, which it becomes; nothing for an
    // item whose file has gone.
    void InsertAfterCurrent(const CAssetBase& item, int dbIndex);
    void AddAll();
    void SetBarOn(int index);
    void SetFilterBarsOn();
    // Every rank and kind filter on, in the bars and in the picker.
    void AllFiltersOn();
    void RankFilter(int bar);
    void KindFilter(int bar);
    void TogglePaint();
    // The icon strip's picks in paint mode: near the work area's last picture, else at random.
    void PaintPick();
    void ClearSelection();
    void SelectEverything();
    void Search();
    void ToggleIconSize();
    // A new picker in the old one's place (after the settings), in the old one's mode.
    void RebuildPicker();
    // A new icon strip and picker in the old ones' places (after a show joined the collection),
    // the picker in the old one's mode.
    void ReplaceIconStripAndPicker();
    // The icon strip, filled from the current topic; the picker over it, whose topics are the
    // strip's and the work area's, or the ones the user had chosen in the picker it replaces.
    void CreateIconStrip();
    void CreatePicker(const std::vector<std::string>* chosenTopics);
    // Gives a new picker the filters the user set and puts it back into paint mode when the
    // old one was painting; picks anew for a new strip.
    void CarryPickerState(bool painting, bool pickAgain);
    void OnIconPicked(int index, platform::Point point);
    void LoadPickedShow(const CAssetBase& show);
    void AddPackageToCollection(const CAssetBase& show);
    void ShowMenu(const QPoint& globalPoint);

    CInterModeDlg* m_interMode = nullptr;
    int m_makeShow = 0;
    ScreenBars m_bars;
    bool m_layoutLoaded = false;
    bool m_boxesCreated = false;
    bool m_workAreaFilled = false;

    platform::Rect m_workAreaRect;
    std::string m_workAreaName;
    platform::Rect m_iconStripRect;
    std::string m_iconStripName;
    platform::Rect m_pickerRect;
    std::string m_pickerName;

    std::unique_ptr<CBucketDisplay> m_workArea;
    std::unique_ptr<CIconDisplay> m_iconStrip;
    std::unique_ptr<CGizmoControl> m_picker;
    std::unique_ptr<CStatusInfoBar> m_countPanel;
    std::unique_ptr<CStatusInfoBar> m_runTimePanel;
    std::unique_ptr<CStatusInfoBar> m_sizePanel;
    std::unique_ptr<CSShowMgr> m_manager;
    CSShowMgr::InputRecord m_record;
    std::string m_currentTopic;

    // The filters saved while the picker paints: five rank bits and three kind switches.
    uint32_t m_savedRankMask = 31;
    bool m_savedKinds[3] = {true, true, true};

    int m_helpInterval = 0;
    shell::WindowDrag m_drag;
    bool m_firstShow = true;
    QMenu* m_openMenu = nullptr;
};

namespace shows {

// The mode loop's opener of the USE screen (shell::ScreenOpeners::useScreen).
int runUseScreen(QWidget* owner, CInterModeDlg* interMode, int makeShow);

}  // namespace shows
