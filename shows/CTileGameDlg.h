#pragma once

#include <QPoint>

#include <memory>
#include <vector>

#include "imaging/Img32.h"
#include "imaging/Stopwatch.h"
#include "platform/FullScreen.h"
#include "platform/SurfaceDialog.h"
#include "shows/ScreenVariant.h"
#include "shell/ScreenBars.h"
#include "shows/TileBoard.h"

class CAssetBase;
class CAssetBucketDB;
class CUIBar;

// The tile game: a picture cut into N x N tiles with the bottom-right one taken away; the
// player slides tiles back until the picture is whole. Scramble makes N x N x 50 random
// clicks, Unscramble replays the move log backwards at one move every half second, Hint shows
// the whole picture for two seconds.
//
// Nothing here runs a loop of its own: the replay, the hint and the wait after a solved game
// are stepped by window timers against the stopwatch, so the window keeps painting and taking
// input throughout, and the fake clock drives them in tests.
//
// How each program uses it:
//   main program   CTileGameDlg dlg(parent, Variant::Main); dlg.SetPictureItem(&item);
//                  dlg.SetPicture(false, false, nullptr); dlg.exec();
//   stand-alone    one game per picture: Variant::Player, SetPicture(true, false, nullptr);
//                  each game ends after its solved picture (see runTileGameSeries)
//   screen saver   Variant::ScreenSaver, SetPicture(false, true, &showList): full screen, no
//                  buttons, every picture scrambled and unscrambled in turn; any key or a
//                  pointer move ends it with result 2
class CTileGameDlg : public platform::SurfaceDialog {
public:
    using Variant = shows::ScreenVariant;
    // The variant of the program that is running.
    static Variant variantForProgram() { return shows::variantForProgram(); }

    // The bars of "TileMode.txt" in action order; the stand-alone player has no Help.
    enum Action { kScramble = 0, kHint, kMoreTiles, kFewerTiles, kUnscramble, kSolve, kExit, kHelp };
    enum SoundState { kSoundNone = 0, kSoundSolved, kSoundMoved, kSoundInvalid, kSoundScrambled };

    // Timer 0 ends the dialog with the result; the others step the timed states.
    static constexpr int kEndTimer = 0;
    static constexpr int kReplayTimer = 1;
    static constexpr int kHintTimer = 2;
    static constexpr int kSolvedWaitTimer = 3;
    static constexpr double kReplayStepSeconds = 0.5;
    static constexpr double kHintSeconds = 2.0;
    static constexpr double kSolvedWaitSeconds = 1.5;
    static constexpr int kButtonRowHeight = 40;
    // The button row keeps at least this much room from the window's left and right edges.
    static constexpr int kButtonRowMargin = 8;
    // The grid the frame is cut down to, and the first board's play area.
    static constexpr int kFrameGrid = 16;
    static constexpr int kFirstBoardWidth = 640;
    static constexpr int kFirstBoardHeight = 480;
    // The screen saver's replay ends on a pointer move of more than this (in x or y); its solved
    // wait on a move of at least kSolvedWaitMove.
    static constexpr int kReplayMoveLimit = 4;
    static constexpr int kSolvedWaitMove = 5;

    explicit CTileGameDlg(QWidget* parent = nullptr, Variant variant = variantForProgram());
    ~CTileGameDlg() override;

    // The picture to play (a copy is kept); set before SetPicture. None: the collection's
    // picture nearest to middle grey.
    void SetPictureItem(const CAssetBase* item);
    // Lays out the first board and loads the picture, unless a source list is given. The list
    // is the caller's and must outlive the dialog's run.
    void SetPicture(bool endAfterSolved, bool runListAtFirstPaint, const CAssetBucketDB* sourceList);

    // Fits the play area into the client size below the button row; tiles keep their cells.
    void Layout(int clientWidth, int clientHeight);
    // A click on the board (left button up), with its sound.
    void OnBoardClick(platform::Point point);
    bool MoveAt(platform::Point point);
    void Scramble();
    void ShowHint();
    void MoreTiles();
    void FewerTiles();
    void ResetTiles();
    void Unscramble();
    // S and the Solve button: the tiles go home and the solved picture shows.
    void Solve();
    // The Exit button and closing the window: result 2, then the dialog ends.
    void Exit();
    void ShowSolved();
    bool IsSolved() const { return m_board.IsSolved(); }
    void RunAction(int action);

    int tilesPerSide() const { return m_board.tilesPerSide(); }
    bool unaided() const { return m_unaided; }
    int result() const { return m_result; }
    bool replaying() const { return m_replaying; }
    bool hintShowing() const { return m_hintShowing; }
    bool solvedWaiting() const { return m_solvedWaiting; }
    Variant variant() const { return m_variant; }
    const shows::TileBoard& board() const { return m_board; }
    // The board picture at the play area's size, row 0 its top row.
    const Img32& boardPicture() const { return m_boardPicture; }
    bool hasPicture() const { return m_fullPicture.hasPixels(); }
    int barCount() const { return m_bars.count(); }
    const CUIBar* bar(int action) const;

    void onTimer(int id) override;
    // Plays the sound of the sound state and clears it.
    void PlayResultSound();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool screenSaver() const { return m_variant == Variant::ScreenSaver; }
    void loadBars();
    // Places the buttons across the client width: the layout file's row, centred, its gaps
    // closing up where the window is narrower than the row.
    void layoutButtonRow(int clientWidth);
    // The board set-up's picture: the item's, or the collection's choice without one.
    void LoadPicture(const CAssetBase* item);
    void loadItemPicture(const CAssetBase& item);
    const CAssetBase* collectionChoice() const;
    void makeBoardPicture();

    void redraw();
    void drawBackground();
    void drawBoard();
    void drawTile(const shows::TileBoard::Tile& tile);
    void drawWholePicture();
    // The tiles a move changed, from the gap's cell before it to the gap's cell now.
    void drawMoved(shows::TileCell gapBefore);

    void setSound(int state);
    void finishReplay(bool ranToEnd);
    void stopReplay();
    void stepReplay();
    void finishSolvedWait();
    void endHint();
    bool busy() const { return m_hintShowing || m_solvedWaiting; }
    // Screen-saver input: the show ends on any key or a pointer move past the limit.
    void screenSaverInput();
    void startList();
    void nextListPicture();
    void endDialogSoon();

    Variant m_variant;
    shows::TileBoard m_board;
    std::unique_ptr<CAssetBase> m_pictureItem;
    const CAssetBucketDB* m_sourceList = nullptr;
    bool m_endAfterSolved = false;
    bool m_runListAtFirstPaint = false;
    bool m_listRunning = false;
    int m_listPosition = -1;

    // The picture at its own size (capped), row 0 its top row, and at the play area's size.
    Img32 m_fullPicture;
    Img32 m_boardPicture;

    int m_result = kResultOk;
    bool m_unaided = true;
    int m_soundState = kSoundNone;

    bool m_replaying = false;
    int m_replayIndex = -1;
    bool m_hintShowing = false;
    bool m_solvedWaiting = false;
    bool m_solvedShowing = false;
    Stopwatch m_replayWatch;
    Stopwatch m_hintWatch;
    Stopwatch m_solvedWatch;
    QPoint m_pointerOrigin;
    int m_pointerLimit = kReplayMoveLimit;
    bool m_watchingPointer = false;

    ScreenBars m_bars;  // place = action; empty where a bar is left out
    std::vector<platform::Rect> m_barDesign;  // each place's rectangle as the layout file gives it
    platform::FullScreenHost m_fullScreen;
    bool m_firstShow = true;
};

// The stand-alone player's tile game over a show: one game per picture of the list, first to
// last, each ending after its solved picture. A result other than 1 ends the series at once.
// When every game was solved unaided, "Congratulations!  You have solved it!" is shown (or
// "... the hardest Level!" when the last game had 16 tiles a side). Returns the last result.
int runTileGameSeries(const CAssetBucketDB& show, QWidget* parent = nullptr);
