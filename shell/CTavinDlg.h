#pragma once

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "collection/ScanProgress.h"
#include "imaging/Img32.h"
#include "platform/Geometry.h"
#include "platform/SurfaceDialog.h"
#include "shell/CTavinApp.h"
#include "shell/ScreenBars.h"
#include "shell/WindowDrag.h"

class CInterModeDlg;
class CStatusInfoBar;
class CUIBar;

// The main screen: a frameless, bitmap-drawn window of 1024 x 740 from which the user opens
// the CHOOSE and USE screens, the options, the help pages and the 3D gallery. It plays the
// intro show, checks the collection against the disk at start, shows the collection's
// statistics and a help tip, and paints a collage of four collection pictures set into frames.
//
// The screens it opens run one after another in the mode loop (RunModes): each screen's
// exec() returns and sets the next-mode code, then the next screen opens. Nothing nests.
class CTavinDlg : public platform::SurfaceDialog, private ScanProgress {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 740;
    // The strip along the top by which the window is dragged.
    static constexpr platform::Rect kDragStrip{0, 0, 350, 30};

    // The bars' actions: a bar's place among the layout's bars.
    enum BarAction : int {
        kBarAbout = 0,
        kBarUse = 1,
        kBarNewCollage = 4,
        kBarQuit = 5,
        kBarQuitToo = 6,
        kBarGallery = 7,
        kBarHelp = 8,
        kBarHelpToo = 9,
        kBarMinimise = 12,
        kBarOptions = 13,
        kBarIntroShow = 14,
        kBarChoose = 19,
    };

    explicit CTavinDlg(QWidget* parent = nullptr);
    ~CTavinDlg() override;

    // Prepares the screen (OnInitDialog) and runs it until the program is to end.
    int DoModal();
    // Ending the screen ends its run for good (see DoModal).
    void done(int result) override;

    bool OnInitDialog();
    void LoadLayout();
    void OnBarClicked(int index);
    void PlayIntroShow();
    void RunStartupCheck();
    void BuildCollage();
    void UpdateStatsText();
    // The collage hung anew from the collection into empty frames, and shown.
    void HangNewCollage();
    // The collection changed under the screen (an options run): the collage and the statistics
    // are built anew from it, so that no picture that left the collection stays in a frame.
    void RebuildFromCollection();

    // The mode loop.
    void OnChooseMode();
    void OnUseMode();
    void OnOptions();
    // Acts on the application's next-mode code, and keeps acting on the code each screen
    // leaves until one ends the loop (the main screen, the options, quit).
    void DispatchNextMode();
    // Next-mode code 7; the main window shown and drawn again, its statistics counted anew.
    void ShowMainScreen();

    // Starts the gallery program beside this one and waits for it to end. The path, when not
    // empty, is its one argument.
    void LaunchGallery(const std::string& path);
    // The gallery's executable and argument vector for a path.
    static std::string GalleryExecutable();
    static std::vector<std::string> GalleryArguments(const std::string& path);

    void ShowAboutBox();

    // What the screen holds.
    const std::vector<std::unique_ptr<CUIBar>>& bars() const { return m_bars.all(); }
    CStatusInfoBar* statsBox() const { return m_statsBox.get(); }
    const Img32& framesPicture() const { return m_frames; }
    bool framesLoaded() const { return m_framesLoaded; }
    CInterModeDlg* interModeWindow() const { return m_interMode.get(); }
    // The last phase the start-up check reported.
    int lastScanPhase() const { return m_lastPhase; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void onMessage(const platform::WindowMessage& message) override;

private:
    // ScanProgress: the start-up check shows nothing; only its phase is kept.
    void onProgress(int, int) override {}
    void onPhase(int state) override { m_lastPhase = state; }

    // Draws the whole screen into the surface: the ground, the pictures, the other bars, the
    // collage, the statistics (counted anew when asked) and the tip. The first drawing plays
    // the start sound.
    void DrawScreen(bool recount);
    void BlitCollage();
    // Where the frames picture shows in the window.
    static QRect CollageRect();

    // One screen of the mode loop; each returns before the next opens.
    void RunChooseScreen();
    void RunUseScreen();
    void RunOptions();
    void Quit();
    // The inter-mode window for the screen about to open (the previous one goes).
    CInterModeDlg* NewInterModeWindow();
    // Hides the main window for a screen, and brings it back when the screen has returned.
    void HideForScreen();
    void ReturnFromScreen();

    ScreenBars m_bars;
    bool m_layoutLoaded = false;
    std::unique_ptr<CStatusInfoBar> m_statsBox;
    // "TOCGalleryFrames.bmp" with the collage painted into it, its top row in row 0 while the
    // collage is built and turned over for display.
    // The frames with their pictures, in the window's device pixels under the collage.
    Img32 m_frames;
    // The frames as the file has them, empty: every collage starts from them, so a frame the
    // new collage leaves empty never keeps the picture of an earlier one.
    Img32 m_emptyFrames;
    bool m_framesLoaded = false;
    std::unique_ptr<CInterModeDlg> m_interMode;
    shell::WindowDrag m_drag;
    int m_lastPhase = 0;
    bool m_firstPaint = true;
    // True while a screen of the mode loop runs: a second loop never starts inside it.
    bool m_inModes = false;
    // Set when the screen is ended (quit, closed), as against hidden for another screen.
    bool m_ended = false;
};
