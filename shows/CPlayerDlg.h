#pragma once

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collection/CAssetVideo.h"
#include "collection/ShowPackage.h"
#include "imaging/Stopwatch.h"
#include "platform/FullScreen.h"
#include "platform/Geometry.h"
#include "platform/SurfaceDialog.h"
#include "shell/ScreenOpeners.h"
#include "shows/CPlayMgr.h"

class CBucketDisplay;
class CUIBar;

// The modal window a slide show plays in: full screen (the main program's previews, the screen
// saver), inside a caller's rectangle (the intro show) or windowed with a bitmap control frame
// and a play list of show files (the stand-alone player). It owns the display holding the
// list being played, the display whose back buffer is the frame buffer transitions draw into,
// and the play manager.
//
// A running show ends only through CloseLater: closing the window, Escape and reject() while a
// loop runs set the close code, which every loop reads between its steps.
class CPlayerDlg : public platform::SurfaceDialog, public VideoStage {
public:
    // The room the pointer and the bars get around the picture.
    // Insets as left, top, right, bottom; never less than the rows the frame's bars take.
    static constexpr platform::Rect kFullScreenInsets{20, 40, 20, 40};
    static constexpr platform::Rect kWindowedInsets{14, 48, 10, 32};
    static constexpr int kMinimumWidth = 324;
    static constexpr int kMinimumHeight = 200;
    static constexpr float kIdleCursorSeconds = 10.0f;
    static constexpr int kSlideClockTimer = 0;
    // The window's place is written once its moves have rested this long (the window manager
    // tells no end of a move); a move the window makes itself is written when the button is let go.
    static constexpr int kWindowPlaceTimer = 1;
    static constexpr int kWindowPlaceRestMs = 500;
    // The player's values in the program's profile.
    static constexpr char kWindowLeft[] = "RovettaWindowLeft";
    static constexpr char kWindowTop[] = "RovettaWindowTop";
    static constexpr char kWindowRight[] = "RovettaWindowRight";
    static constexpr char kWindowBottom[] = "RovettaWindowBottom";
    static constexpr char kFullScreenValue[] = "RovettaFullScreen";
    static constexpr char kLoopValue[] = "RovettaLoop";
    static constexpr char kSoundValue[] = "RovettaSound";

    explicit CPlayerDlg(QWidget* parent = nullptr);
    ~CPlayerDlg() override;

    // Everything before the modal run: the window and view rectangles, the play objects and,
    // with a source, a copy of its list prepared for play.
    void Setup(CBucketDisplay* source, bool embedded, const platform::Rect* rect, bool fullScreen);
    // Play-list mode (the stand-alone player): the shows to play and where to start.
    void SetPlayList(const std::vector<std::string>& paths, int startIndex);
    // Sets the close code; the dialog ends with it once control is back in the event loop.
    void CloseLater(int code);

    // A remembered window place brought onto the desktop: at least the least size and at most
    // the desktop's, moved inside it; a place that is no rectangle becomes the default one.
    static platform::Rect KeepOnScreen(const platform::Rect& window, const platform::Rect& desktop);
    // A client width as the player uses it: cut down to a multiple of 4.
    static int ClientWidthFor(int width) { return width & ~3; }
    // The view rectangle for a client size (full screen: the screen's) and sets the
    // full-screen flag.
    void SetViewRect(const platform::Rect& client, bool fullScreenView);
    void CreatePlayObjects();
    void EnterFullScreen();
    void LeaveFullScreen();
    void CheckIdleCursor();
    void HideCursor();
    void ShowCursorAgain();
    // Runs the play list; it runs from a queued call after a paint, never inside one.
    void PlayList();
    // A window with neither a show nor a play list (the screen saver with nothing to play)
    // shows the screen-saver picture stretched over it until input ends it.
    bool ShowsFallbackPicture() const { return !sourceDisplay && !playListMode; }
    void DrawFallbackPicture();

    // The stand-alone player's bars.
    bool LoadPlayerLayout();
    void RelayoutBars();
    void LayoutBars();
    void DrawBars();
    // The room the frame's rows take at each edge of the window (the title and menu rows at
    // the top, the button row at the bottom); none without bars.
    platform::Rect FrameRows() const;
    void OnBarClicked(int index);
    // The open bar: a show file of the user's choice, and its folder's shows as the new list.
    void OpenOtherShow();
    // The stand-alone player's set-up around SetPlayList: full screen, loop and sound from the
    // profile, the remembered window place, the play objects, and the bars when windowed.
    void SetupPlayList();

    CPlayMgr* PlayManager() const { return m_playMgr.get(); }
    CBucketDisplay* ShowDisplay() const { return m_showDisplay.get(); }
    CBucketDisplay* ScreenDisplay() const { return m_screenDisplay.get(); }
    // The frame buffer transitions draw into: the screen display's back buffer, at the view's
    // device pixels.
    Img32* FrameBuffer() const;
    // The frame buffer into the window.
    void PresentFrameBuffer();
    // Everything from the one layout: black where nothing lies, the frame and its bars round the
    // view, the frame buffer in it.
    void RedrawWindow();
    bool inScreenSaver() const;
    // Where the pointer is now becomes the point its moves are measured from (the screen
    // saver's rule; the idle check's too).
    void RememberPointer();

    // VideoStage: the video plays in the window's surface, at its device pixels. Full screen it
    // has the whole screen from its first frame, the frame's bars lying over it while the pointer
    // shows; in a window it has the view.
    platform::Rect StageRect(Place place) const override;
    platform::Rect VideoPlace() const override;
    platform::Rect VideoClip() const override;
    platform::Rect DevicePixels(const platform::Rect& logical) const override;
    int Redraws() const override { return m_redraws; }
    void PresentFrame(const platform::VideoFrame32& frame, int x, int y, const platform::Rect& clip) override;
    void CaptureStage(Img32& picture, const platform::Rect& area) override;
    bool CloseRequested() const override { return closeCode() != kCloseNone; }
    bool SkipRequested() const override { return stopRequest || nextRequest || previousRequest; }
    bool PauseRequested() const override { return pauseRequest; }
    void WhilePlaying() override;

    // State the play manager and the tests read and set.
    CBucketDisplay* sourceDisplay = nullptr;
    bool ready = false;
    bool fullScreen = true;
    bool embedded = false;
    platform::Rect viewRect;
    platform::Rect windowRect;  // screen coordinates: the windowed place
    bool firstPaint = true;
    bool cursorHidden = false;
    bool layoutLoaded = false;
    bool inTransition = false;
    bool inBlockingPlay = false;
    Stopwatch waitStopwatch;
    float displaySeconds = 0;
    Stopwatch idleStopwatch;
    QPoint lastCursor;
    bool stopRequest = false;
    bool nextRequest = false;
    bool previousRequest = false;
    bool pauseRequest = false;
    bool loopRequest = true;
    bool soundRequest = true;
    bool startPlayListOnPaint = true;
    bool playListMode = false;
    int playIndex = 0;
    std::vector<std::string> playList;
    bool playListDone = false;
    KeyStateRec keys;
    std::vector<std::unique_ptr<CUIBar>> bars;
    // Told the path of each show of the play list as it starts (the stand-alone player's
    // title, the tests).
    std::function<void(const std::string& path)> onShowStarted;
    // Told the position of each slide the moment it has come in and its time on screen starts
    // (the benchmarks, the tests).
    std::function<void(int position)> onSlideShown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void onTimer(int id) override;

private:
    void OnSlideClock();
    void StartShow();
    // A new size or state of the window: the view, the frame buffer and the bars laid out
    // again, and the window redrawn unless the display is switching.
    void ApplyClientSize();
    // The frame buffer made anew for the view's device pixels: what it showed stands in,
    // scaled, and the slide on screen is drawn again at the new size once the events settle.
    void RemakeFrameBuffer();
    // The logical pixels a rectangle of the surface's device pixels lies in.
    QRect LogicalCovering(const platform::Rect& device) const;
    // The window's place after a move or a new size, remembered; written when the move ends.
    void SaveWindowRect();
    // The remembered place into the profile, all four values in one write, unless it is there.
    void WriteWindowRect();
    // In the screen saver: any key, or the second move past the limit, ends the show.
    void EndScreenSaverShow();
    bool BarHit(int index, platform::Point point) const;
    // The size of a bar's picture, 0 for a bar the layout does not have.
    int BarWidth(int index) const;
    int BarHeight(int index) const;
    // Reads one show of the play list into the show display; what it unpacks is this window's.
    bool LoadShow(const std::string& path);
    void RemoveOwnFiles();

    // The play manager reads the displays: it goes first.
    std::unique_ptr<CBucketDisplay> m_showDisplay;
    std::unique_ptr<CBucketDisplay> m_screenDisplay;
    std::unique_ptr<CPlayMgr> m_playMgr;
    platform::FullScreenHost m_fullScreenHost;
    bool m_displaySwitch = false;
    bool m_fallbackShown = false;
    // The busy pointer stays until the window first paints.
    bool m_busyPointer = true;
    bool m_slideAgainQueued = false;
    int m_redraws = 0;
    // The screen saver forgives one move past the limit (the pointer settling), not two.
    bool m_saverMoveForgiven = false;
    bool m_buttonDown = false;
    bool m_dragging = false;
    bool m_resizing = false;
    QPoint m_dragStart;       // global
    QRect m_dragStartGeometry;
    // The window was moved or resized since its place was last written.
    bool m_windowMoved = false;
    // The place the profile holds, as far as this window knows.
    std::optional<platform::Rect> m_storedWindowRect;
    // What this window's reads put on disk, and only that, goes at the end: one unpacked copy
    // of the show it plays, reused by every pass of that show.
    showpackage::UnpackedShow m_unpackedShow;
    std::string m_titleSlide;
    // The desktop's screen saver stays off while the show covers the screen.
    uint32_t m_screenSaverCookie = 0;
};

namespace shows {

// The player opener of the shell's table: plays a copy of the strip's list full screen, or
// windowed inside the request's rectangle of its owner.
shell::PlayResult RunPlayer(const shell::PlayRequest& request);

}  // namespace shows
