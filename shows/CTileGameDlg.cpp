/*
 * Runs a sliding-tile puzzle on a drawn surface: a picture, either the one given or the
 * collection's picture nearest to middle grey, is decoded, fitted under the button row and cut
 * into tiles by a TileBoard, and board clicks, the bars and keys move or rearrange the tiles.
 * Timers drive the hint, the step-by-step unscramble replay, the wait after a solved board and the
 * dialog's end, while m_replaying, m_solvedWaiting and m_listRunning decide which of them owns the
 * board. In the screen saver the dialog walks a list of pictures, scrambling each one and
 * replaying it back to solved, and any key or large enough pointer move ends it with the cancel
 * result. runTileGameSeries plays each picture of a show in its own dialog and congratulates only
 * when every game was solved unaided.
 */
#include "shows/CTileGameDlg.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "imaging/ImgSAT32.h"
#include "platform/Services.h"
#include "platform/VirtualKeys.h"
#include "shell/CUIBar.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"
#include "mosaic/PictureLoad.h"
#include "shows/SurfacePixels.h"

using platform::Point;
using platform::Rect;
using shows::TileBoard;
using shows::TileCell;
using shows::copyToSurface;
using shows::fillSurface;

namespace {

// Appended to the system folder's path by loadBars, so the leading slash joins the two.
constexpr char kLayoutFile[] = "/TileMode.txt";

// The screens' ground and button-row panel are the theme's; the screen saver draws on black.
constexpr uint32_t kBlack = 0x000000;
// The gap cell's colour, and the whole play area's colour when there is no board picture.
constexpr uint32_t kGapGrey = 0x7F7F7F;
constexpr uint32_t kBevelLight = 0xFFFFFF;
constexpr uint32_t kBevelDark = 0x000000;
// Each side of a tile gets this many one-pixel lines of bevel.
constexpr int kBevelWidth = 2;
// The screens' layout grid.
constexpr int kLookGrid = 8;
// The middle grey the collection's picture is chosen by when no picture is given.
constexpr uint32_t kMiddleGrey = 0x808080;

// Pictures are decoded at most this many times the screen's size: the board never needs more.
constexpr int kDecodeScreens = 2;

// Area resampling keeps the picture's aspect, so rounding may leave a row or column of the board
// unfilled; it takes the colour of the nearest filled one.
void fillEdges(Img32& board, int pictureWidth, int pictureHeight)
{
    // The sideways fill runs first, so that the rows copied in the second loop already carry
    // filled margins.
    const Rect fit = FitRectKeepAspect(Rect{0, 0, board.width(), board.height()}, pictureWidth, pictureHeight);
    for (int r = fit.top; r < fit.bottom; ++r) {
        uint32_t* row = board.row(r);
        std::fill(row, row + fit.left, row[fit.left]);
        std::fill(row + fit.right, row + board.width(), row[fit.right - 1]);
    }
    // A row above the fit copies the fit's top row and a row below it copies the bottom row, which
    // is what the clamp picks.
    for (int r = 0; r < board.height(); ++r) {
        if (r < fit.top || r >= fit.bottom) {
            const uint32_t* from = board.row(std::clamp(r, fit.top, fit.bottom - 1));
            std::copy(from, from + board.width(), board.row(r));
        }
    }
}

// Only image assets count as pictures, and a null item is not one.
bool isPicture(const CAssetBase* item) { return item && item->GetType() == CAssetBase::kTypeImage; }

}  // namespace

CTileGameDlg::CTileGameDlg(QWidget* parent, Variant variant) : SurfaceDialog(parent), m_variant(variant)
{
    setWindowTitle(QString::fromUtf8(constants::kTitleTileGame));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // In the screen saver loadBars never runs, so m_bars stays empty and layoutButtonRow returns
    // at once.
    if (screenSaver()) {
        // Full screen from the start: a frameless window over the primary screen.
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        setGeometry(platform::FullScreenHost::primaryScreenRect());
    } else {
        // loadBars then raises the minimum width to fit the button row.
        resize(1024, 768);
        loadBars();
    }
}

CTileGameDlg::~CTileGameDlg()
{
    // Both pictures are freed here, the same way LoadPicture and makeBoardPicture free them before
    // reuse.
    m_fullPicture.Free();
    m_boardPicture.Free();
}

void CTileGameDlg::loadBars()
{
    // Without the directory tree there is no layout file to read, so the dialog runs with no bars.
    if (!g_dirTree)
        return;
    const auto records = shell::layoutBars(shell::readLayoutFile(g_dirTree->systemFolder + kLayoutFile));
    int rowLeft = INT_MAX;
    int rowRight = INT_MIN;
    for (size_t i = 0; i < records.size(); ++i) {
        const ModeLayoutItem& r = records[i];
        // The design rect is stored for every record, including skipped ones, so m_barDesign[i]
        // always belongs to the bar at index i, which is the bar's action id.
        m_barDesign.push_back(Rect{r.left, r.top, r.right, r.bottom});
        // Outside the main variant the help bar's slot stays empty, which keeps the later actions
        // at their indices, and it also stays out of the row's span.
        if (int(i) == kHelp && m_variant != Variant::Main) {
            m_bars.addEmptyPlace();
            continue;
        }
        m_bars.add(r, this);
        rowLeft = std::min(rowLeft, r.left);
        rowRight = std::max(rowRight, r.right);
    }
    // The window is never narrower than its button row: no button is ever cut off.
    if (rowLeft < rowRight)
        setMinimumWidth(rowRight - rowLeft + 2 * kButtonRowMargin);
}

// Reads the bars' positions from m_barDesign rather than from their current bounds, so each call
// lays them out the same way however often it runs.
void CTileGameDlg::layoutButtonRow(int clientWidth)
{
    int rowLeft = INT_MAX;
    int rowRight = INT_MIN;
    int lastWidth = 0;
    for (int i = 0; i < m_bars.count(); ++i) {
        // Empty places take part neither in the span nor in the moving.
        if (!m_bars.at(i))
            continue;
        const Rect& d = m_barDesign[size_t(i)];
        rowLeft = std::min(rowLeft, d.left);
        // lastWidth ends as the width of the bar that reaches furthest right, and on equal right
        // edges the later bar wins.
        if (d.right >= rowRight)
            lastWidth = d.width();
        rowRight = std::max(rowRight, d.right);
    }
    if (rowLeft >= rowRight)
        return;
    const int span = rowRight - rowLeft;
    const int room = clientWidth - 2 * kButtonRowMargin;
    for (int i = 0; i < m_bars.count(); ++i) {
        CUIBar* bar = m_bars.at(i);
        if (!bar)
            continue;
        const Rect& d = m_barDesign[size_t(i)];
        int left = 0;
        if (span <= room) {
            // Centred, its left edge on the screens' grid.
            left = (clientWidth - span) / 2 / kLookGrid * kLookGrid + d.left - rowLeft;
        } else {
            // The bars keep their sizes and order; the space between them shrinks.
            const int64_t free = std::max(0, room - lastWidth);
            // The last bar's left edge ends at kButtonRowMargin + free, so its right edge meets
            // the room's end. For example, with span 800, lastWidth 100 and room 600, free is 500,
            // and the bar at offset 700 gets 700 * 500 / 700 = 500. The product is taken in 64
            // bits so that it cannot overflow.
            left = kButtonRowMargin + int(int64_t(d.left - rowLeft) * free / std::max(1, span - lastWidth));
        }
        // The bar's bounds and its text rect move by the same amount, relative to where the bar
        // now stands.
        const int moved = left - bar->bounds.left;
        bar->bounds = bar->bounds.translated(moved, 0);
        bar->textRect = bar->textRect.translated(moved, 0);
    }
}

// The action id is the bar's index; an empty place gives null.
const CUIBar* CTileGameDlg::bar(int action) const { return m_bars.at(action); }

void CTileGameDlg::SetPictureItem(const CAssetBase* item)
{
    // A null item clears the held picture item, and SetPicture loads from whatever is held when it
    // gets no source list.
    m_pictureItem = item ? CAssetBase::CopyByKind(*item) : nullptr;
}

void CTileGameDlg::SetPicture(bool endAfterSolved, bool runListAtFirstPaint, const CAssetBucketDB* sourceList)
{
    m_endAfterSolved = endAfterSolved;
    m_runListAtFirstPaint = runListAtFirstPaint;
    m_sourceList = sourceList;
    // The board gets a starting area before reset; the Layout at the end replaces it with the
    // window's fit.
    m_board.setPlayArea({0, 0, kFirstBoardWidth, kFirstBoardHeight});
    m_board.reset();
    // With a source list no picture loads here, because the list's pictures arrive through
    // nextListPicture.
    if (!sourceList)
        LoadPicture(m_pictureItem.get());
    Layout(width(), height());
}

// --- The picture ---------------------------------------------------------------------------

void CTileGameDlg::LoadPicture(const CAssetBase* item)
{
    // Both pictures are freed first, so an item that is not a picture, or one that fails to load,
    // leaves no picture, and drawing then falls back to plain fills.
    m_fullPicture.Free();
    m_boardPicture.Free();
    if (!item)
        item = collectionChoice();
    if (isPicture(item))
        loadItemPicture(*item);
}

// The collection's picture whose average colour is nearest to middle grey. FindNearestColour
// finds a picture whenever the collection holds one, so no further choice is needed.
const CAssetBase* CTileGameDlg::collectionChoice() const
{
    if (!g_mainDB)
        return nullptr;
    // A negative index means the collection gave no picture.
    const int index = g_mainDB->FindNearestColour(kMiddleGrey, nullptr, nullptr);
    return index >= 0 ? g_mainDB->GetAt(index) : nullptr;
}

void CTileGameDlg::loadItemPicture(const CAssetBase& item)
{
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
    // On a 1920 by 1080 screen the picture is decoded at most 3840 by 2160; the 1 guards against
    // an empty screen rect.
    m_fullPicture = mosaic::loadPictureWithin(item, std::max(1, screen.width()) * kDecodeScreens,
                                             std::max(1, screen.height()) * kDecodeScreens);
}

void CTileGameDlg::makeBoardPicture()
{
    m_boardPicture.Free();
    const Rect area = m_board.playArea();
    // A play area narrower or shorter than 2 pixels gets no board picture, and the tiles are then
    // drawn in the panel colour.
    if (!m_fullPicture.hasPixels() || area.width() < 2 || area.height() < 2)
        return;
    if (!m_boardPicture.Create(area.width(), area.height()))
        return;
    // Only when the area is smaller on both sides does the summed-area table average the picture
    // down; otherwise Resize scales it.
    if (area.width() < m_fullPicture.width() && area.height() < m_fullPicture.height()) {
        ImgSAT32 table;
        if (table.Build(m_fullPicture)) {
            table.ResampleTo(m_boardPicture);
            fillEdges(m_boardPicture, m_fullPicture.width(), m_fullPicture.height());
        }
    } else {
        m_boardPicture.Resize(m_fullPicture);
    }
}

void CTileGameDlg::Layout(int clientWidth, int clientHeight)
{
    layoutButtonRow(clientWidth);
    // The frame is rounded down to the frame grid and centred in the space left; for example, a
    // width 5 pixels past a multiple of the grid loses those 5, 2 on the left and 3 on the right.
    const int frameWidth = std::max(0, clientWidth) / kFrameGrid * kFrameGrid;
    const int rowSpace = std::max(0, clientHeight - kButtonRowHeight);
    const int frameHeight = rowSpace / kFrameGrid * kFrameGrid;
    const Rect frame{(clientWidth - frameWidth) / 2, (rowSpace - frameHeight) / 2,
                     (clientWidth - frameWidth) / 2 + frameWidth, (rowSpace - frameHeight) / 2 + frameHeight};
    Rect area = frame;
    // With a picture, the play area shrinks inside the frame to keep the picture's aspect; with
    // none, it takes the whole frame.
    if (m_fullPicture.hasPixels() && !frame.isEmpty())
        area = FitRectKeepAspect(frame, m_fullPicture.width(), m_fullPicture.height());
    // The frame was measured in the space below the button row, so it is shifted down by the row's
    // height.
    m_board.setPlayArea(area.translated(0, kButtonRowHeight));
    // The board picture follows the play area's size, so it is rebuilt on every layout before the
    // full redraw.
    makeBoardPicture();
    redraw();
}

// --- Drawing -------------------------------------------------------------------------------

void CTileGameDlg::redraw()
{
    // The background is painted first over the whole surface, then the bars over the panel, then
    // the board on top.
    drawBackground();
    for (const auto& bar : m_bars.all()) {
        if (bar)
            bar->Draw();
    }
    drawBoard();
    invalidate();
}

void CTileGameDlg::drawBackground()
{
    QImage& s = surface();
    // In the screen saver the whole surface is black and no panel is drawn.
    fillSurface(s, {0, 0, s.width(), s.height()}, screenSaver() ? kBlack : look::kGround);
    if (!screenSaver())
        fillSurface(s, {0, 0, s.width(), kButtonRowHeight}, look::kPanel);
}

void CTileGameDlg::drawBoard()
{
    // An unplayable board draws nothing over the background.
    if (!m_board.playable())
        return;
    // The hint and a solved board both show the whole picture instead of tiles.
    if (m_hintShowing || m_board.IsSolved()) {
        drawWholePicture();
        return;
    }
    for (const TileBoard::Tile& tile : m_board.tiles())
        drawTile(tile);
    const Rect area = m_board.playArea();
    invalidate(QRect(area.left, area.top, area.width(), area.height()));
}

void CTileGameDlg::drawWholePicture()
{
    const Rect area = m_board.playArea();
    QImage& s = surface();
    // Without a board picture the area is filled with the gap grey.
    if (m_boardPicture.hasPixels())
        copyToSurface(s, m_boardPicture, {0, 0, area.width(), area.height()}, {area.left, area.top});
    else
        fillSurface(s, area, kGapGrey);
    invalidate(QRect(area.left, area.top, area.width(), area.height()));
}

void CTileGameDlg::drawTile(const TileBoard::Tile& tile)
{
    QImage& s = surface();
    // currentRect is where the tile sits now, and homeRect is its part of the picture, moved into
    // the board picture's coordinates by taking off the play area's origin.
    const Rect at = m_board.currentRect(tile);
    // The invisible tile is the gap and is drawn as a plain grey cell.
    if (!tile.visible) {
        fillSurface(s, at, kGapGrey);
        return;
    }
    const Rect area = m_board.playArea();
    const Rect home = m_board.homeRect(tile).translated(-area.left, -area.top);
    if (m_boardPicture.hasPixels())
        copyToSurface(s, m_boardPicture, home, {at.left, at.top});
    else
        fillSurface(s, at, look::kPanel);
    // A raised edge: light along the top and left, dark along the bottom and right, each line
    // one pixel shorter than the one outside it.
    for (int k = 0; k < kBevelWidth; ++k) {
        // For a tile from 0 to 50, the light top lines cover x 0 to 49 at y 0 and x 0 to 48 at y
        // 1, while the dark bottom lines cover x 0 to 50 at y 49 and x 1 to 50 at y 48, so the
        // dark lines reach the corners.
        fillSurface(s, {at.left, at.top + k, at.right - 1 - k, at.top + k + 1}, kBevelLight);
        fillSurface(s, {at.left + k, at.top, at.left + k + 1, at.bottom - 1 - k}, kBevelLight);
        fillSurface(s, {at.left + k, at.bottom - 1 - k, at.right, at.bottom - k}, kBevelDark);
        fillSurface(s, {at.right - 1 - k, at.top + k, at.right - k, at.bottom}, kBevelDark);
    }
}

void CTileGameDlg::paintEvent(QPaintEvent* event)
{
    SurfaceDialog::paintEvent(event);
    // No loop runs inside a paint: what the first paint starts, and the sound of what was just
    // drawn, follow once the paint is over.
    if (m_runListAtFirstPaint) {
        m_runListAtFirstPaint = false;
        // The flag is cleared before scheduling, so later paints do not start the list again.
        QTimer::singleShot(0, this, [this] { startList(); });
    }
    // A timer is queued on each paint while a sound is pending, but PlayResultSound clears the
    // state, so only the first of them plays.
    if (m_soundState != kSoundNone)
        QTimer::singleShot(0, this, [this] { PlayResultSound(); });
}

void CTileGameDlg::showEvent(QShowEvent* event)
{
    SurfaceDialog::showEvent(event);
    // The first show lays out once at the real size; every resize after that lays out again.
    if (m_firstShow) {
        m_firstShow = false;
        Layout(width(), height());
    }
}

void CTileGameDlg::resizeEvent(QResizeEvent* event)
{
    SurfaceDialog::resizeEvent(event);
    Layout(width(), height());
}

// --- Sounds --------------------------------------------------------------------------------

void CTileGameDlg::setSound(int state) { m_soundState = screenSaver() ? kSoundNone : state; }

void CTileGameDlg::PlayResultSound()
{
    // The state is taken and cleared before anything plays, so each setSound plays at most once,
    // and an unknown state plays nothing.
    const int state = m_soundState;
    m_soundState = kSoundNone;
    const char* name = nullptr;
    switch (state) {
    case kSoundSolved: name = constants::kSoundTileSolved; break;
    case kSoundMoved: name = constants::kSoundTileClick; break;
    case kSoundInvalid: name = constants::kSoundTileWrong; break;
    case kSoundScrambled: name = constants::kSoundTileScramble; break;
    default: return;
    }
    // The screen saver stays silent even when a state was set directly.
    if (g_dirTree && !screenSaver())
        g_dirTree->PlaySoundFile(name, false);
}

// --- Moves ---------------------------------------------------------------------------------

bool CTileGameDlg::MoveAt(Point point)
{
    // The gap is remembered before the move so that drawMoved knows which cells changed.
    const TileCell before = m_board.gap();
    // A refused move draws nothing and leaves the board unchanged.
    if (!m_board.MoveAt(point))
        return false;
    drawMoved(before);
    return true;
}

void CTileGameDlg::drawMoved(TileCell gapBefore)
{
    // During the hint nothing is drawn; endHint's redraw shows the tiles where they now stand.
    if (m_hintShowing)
        return;
    if (m_board.IsSolved()) {
        drawWholePicture();
        return;
    }
    // Only the cells between the old gap and the new one changed.
    const TileCell gap = m_board.gap();
    Rect changed = m_board.cellRect(gapBefore);
    const Rect now = m_board.cellRect(gap);
    changed = {std::min(changed.left, now.left), std::min(changed.top, now.top), std::max(changed.right, now.right),
               std::max(changed.bottom, now.bottom)};
    // A slide shifts the cells of one row or column segment, so the cells between the two gaps are
    // redrawn; for example, a gap moving from (2,0) to (2,3) redraws the four cells (2,0) to
    // (2,3).
    for (int row = std::min(gap.row, gapBefore.row); row <= std::max(gap.row, gapBefore.row); ++row) {
        for (int col = std::min(gap.col, gapBefore.col); col <= std::max(gap.col, gapBefore.col); ++col)
            drawTile(m_board.tiles()[size_t(m_board.tileIn({row, col}))]);
    }
    invalidate(QRect(changed.left, changed.top, changed.width(), changed.height()));
}

void CTileGameDlg::OnBoardClick(Point point)
{
    // The replay, the hint and the wait after a solved game own the board while they run.
    if (m_replaying || busy() || IsSolved() || !m_board.playable())
        return;
    // A refused move draws nothing, so no paint follows to play the sound, and it is played here
    // at once.
    if (!MoveAt(point)) {
        if (!screenSaver()) {
            setSound(kSoundInvalid);
            PlayResultSound();
        }
        return;
    }
    // A solved board plays its sound and starts the solved ending; a plain move's click waits for
    // the paint that drawMoved brings.
    if (IsSolved()) {
        setSound(kSoundSolved);
        ShowSolved();
    } else {
        setSound(kSoundMoved);
    }
}

void CTileGameDlg::Scramble()
{
    platform::RandomService& random = platform::Services::random();
    // The seed comes from the clock at each scramble, so each run scrambles differently.
    random.seed(uint32_t(platform::Services::clock().now()));
    m_board.Scramble(random);
    setSound(kSoundScrambled);
    // A running replay stops without the solved ending.
    if (m_replaying)
        stopReplay();
    redraw();
}

void CTileGameDlg::ResetTiles()
{
    m_board.reset();
    redraw();
}

void CTileGameDlg::MoreTiles()
{
    // The count doubles up to the limit; at the limit nothing changes and no scramble happens.
    // FewerTiles halves it the same way down to its lower limit.
    if (m_board.tilesPerSide() >= TileBoard::kMostTiles)
        return;
    m_board.setTilesPerSide(m_board.tilesPerSide() * 2);
    Scramble();
}

void CTileGameDlg::FewerTiles()
{
    if (m_board.tilesPerSide() <= TileBoard::kFewestTiles)
        return;
    m_board.setTilesPerSide(m_board.tilesPerSide() / 2);
    Scramble();
}

// --- Hint ----------------------------------------------------------------------------------

void CTileGameDlg::ShowHint()
{
    // A second hint while one shows is ignored, so it does not restart the timer.
    if (m_hintShowing || !m_board.playable())
        return;
    m_hintShowing = true;
    drawWholePicture();
    m_hintWatch.Reset();
    // The timer ticks often, and onTimer ends the hint once kHintSeconds have passed on
    // m_hintWatch.
    timers().set(kHintTimer, 1);
}

void CTileGameDlg::endHint()
{
    timers().kill(kHintTimer);
    m_hintShowing = false;
    redraw();
}

// --- Replay --------------------------------------------------------------------------------

void CTileGameDlg::Unscramble()
{
    // Any use of the replay loses the unaided credit, even when a replay is already running.
    m_unaided = false;
    if (m_replaying)
        return;
    m_replaying = true;
    // The replay walks the move log backwards from its last entry.
    m_replayIndex = int(m_board.moveLog().size()) - 1;
    m_replayWatch.Reset();
    if (screenSaver()) {
        m_pointerOrigin = QCursor::pos();
        // The pointer limit starts one past kReplayMoveLimit and is measured from where the
        // pointer stood when the replay began.
        m_pointerLimit = kReplayMoveLimit + 1;
        m_watchingPointer = true;
    }
    // An empty log means nothing to replay, so the replay ends at once as run to the end.
    if (m_replayIndex < 0) {
        finishReplay(true);
        return;
    }
    timers().set(kReplayTimer, 1);
}

void CTileGameDlg::stepReplay()
{
    // A tick that arrives after the replay stopped (a scramble ended it) moves nothing.
    if (!m_replaying || m_hintShowing || m_replayWatch.Seconds() < float(kReplayStepSeconds))
        return;
    m_replayWatch.Reset();
    // The log may have shrunk since the last tick, so the index is brought back to its last entry.
    if (m_replayIndex >= int(m_board.moveLog().size()))
        m_replayIndex = int(m_board.moveLog().size()) - 1;
    if (m_replayIndex >= 0) {
        // Clicking the logged cell undoes its move; the entry goes, and the undo is not logged.
        const TileCell before = m_board.gap();
        m_board.MoveFrom(m_board.moveLog()[size_t(m_replayIndex)], false);
        m_board.eraseLogEntry(size_t(m_replayIndex));
        --m_replayIndex;
        drawMoved(before);
    }
    // The replay ends when the board is solved or when the log runs out.
    if (IsSolved() || m_replayIndex < 0)
        finishReplay(true);
}

void CTileGameDlg::finishReplay(bool ranToEnd)
{
    timers().kill(kReplayTimer);
    m_replaying = false;
    m_watchingPointer = false;
    if (ranToEnd) {
        // Only a completed replay clears the log and shows the solved picture; a stopped one
        // leaves both as they are.
        m_board.clearLog();
        ShowSolved();
    }
    // If ShowSolved started a solved wait, the next picture waits for finishSolvedWait instead;
    // otherwise it follows after the current event.
    if (m_listRunning && !m_solvedWaiting)
        QTimer::singleShot(0, this, [this] { nextListPicture(); });
}

void CTileGameDlg::stopReplay() { finishReplay(false); }

// --- Solved --------------------------------------------------------------------------------

void CTileGameDlg::ShowSolved()
{
    drawWholePicture();
    if (!m_endAfterSolved)
        return;
    // A cancelled result skips the wait and goes straight to the ending.
    if (m_result != kResultOk) {
        finishSolvedWait();
        return;
    }
    m_solvedWaiting = true;
    m_solvedWatch.Reset();
    if (screenSaver()) {
        m_pointerOrigin = QCursor::pos();
        // During the wait the pointer may move up to kSolvedWaitMove in either direction from here
        // before the screen saver ends.
        m_pointerLimit = kSolvedWaitMove;
        m_watchingPointer = true;
    }
    timers().set(kSolvedWaitTimer, 1);
}

void CTileGameDlg::finishSolvedWait()
{
    timers().kill(kSolvedWaitTimer);
    m_solvedWaiting = false;
    m_watchingPointer = false;
    // The dialog ends when there is no list, when the result is cancel, or in the player variant;
    // otherwise a running list moves on to its next picture.
    if (!m_sourceList || m_result != kResultOk || m_variant == Variant::Player)
        endDialogSoon();
    else if (m_listRunning)
        QTimer::singleShot(0, this, [this] { nextListPicture(); });
}

void CTileGameDlg::Solve()
{
    m_unaided = false;
    // The tiles are put back to solved first, so a replay that is stopped next has nothing left to
    // do.
    ResetTiles();
    if (m_replaying)
        finishReplay(false);
    ShowSolved();
}

void CTileGameDlg::Exit()
{
    m_unaided = false;
    // The result becomes cancel before ShowSolved, so that an ending after a solved board skips
    // its wait and ends at once.
    m_result = kResultCancel;
    if (m_replaying)
        finishReplay(false);
    ResetTiles();
    ShowSolved();
    // This may be the second end request, after the one from ShowSolved; endDialogSoon ignores
    // repeats.
    endDialogSoon();
}

void CTileGameDlg::endDialogSoon()
{
    // Set again, the timer would start over: repeated requests must not put the end off.
    if (!timers().isActive(kEndTimer))
        timers().set(kEndTimer, 1);
}

void CTileGameDlg::onTimer(int id)
{
    switch (id) {
    case kEndTimer:
        // The end timer is killed before done(m_result), so it fires only once.
        timers().kill(kEndTimer);
        done(m_result);
        break;
    case kReplayTimer:
        stepReplay();
        break;
    case kHintTimer:
        // The hint and solved-wait timers only poll their watches, and act once the time has
        // passed.
        if (m_hintWatch.Seconds() >= float(kHintSeconds))
            endHint();
        break;
    case kSolvedWaitTimer:
        if (m_solvedWatch.Seconds() >= float(kSolvedWaitSeconds))
            finishSolvedWait();
        break;
    default:
        break;
    }
}

// --- The screen saver's list ---------------------------------------------------------------

void CTileGameDlg::startList()
{
    m_listRunning = true;
    // Position -1 makes the first step of the scan read entry 0.
    m_listPosition = -1;
    nextListPicture();
}

void CTileGameDlg::nextListPicture()
{
    // A replay or a solved wait calls back here when it finishes, so a request made during one is
    // dropped.
    if (!m_listRunning || m_replaying || m_solvedWaiting)
        return;
    const CAssetBase* next = nullptr;
    // A cancelled result takes no more pictures, so the list ends, and the scan skips entries that
    // are not pictures.
    if (m_result == kResultOk && m_sourceList) {
        while (!next && ++m_listPosition < m_sourceList->GetCount()) {
            const CAssetBase* item = m_sourceList->GetAt(m_listPosition);
            if (isPicture(item))
                next = item;
        }
    }
    if (!next) {
        m_listRunning = false;
        endDialogSoon();
        return;
    }
    // Each picture is scrambled and then replayed back to solved, so the screen saver shows the
    // puzzle solving itself.
    LoadPicture(next);
    Layout(width(), height());
    Scramble();
    Unscramble();
}

void CTileGameDlg::screenSaverInput()
{
    // Every path ends the dialog. A stopped replay schedules nextListPicture, which sees the
    // cancel result and ends the dialog, and finishSolvedWait ends it directly. Between two
    // pictures nothing is done here, because the nextListPicture already scheduled sees the cancel
    // and ends the dialog.
    m_result = kResultCancel;
    if (m_replaying)
        stopReplay();
    else if (m_solvedWaiting)
        finishSolvedWait();
    else if (!m_listRunning)
        endDialogSoon();
}

// --- Input ---------------------------------------------------------------------------------

void CTileGameDlg::RunAction(int action)
{
    // While busy only Exit and Help pass.
    if (busy() && action != kExit && action != kHelp)
        return;
    switch (action) {
    case kScramble: Scramble(); break;
    case kHint: ShowHint(); break;
    case kMoreTiles: MoreTiles(); break;
    case kFewerTiles: FewerTiles(); break;
    case kUnscramble:
        // A solved board has nothing to unscramble: the player keeps the credit.
        if (!IsSolved())
            Unscramble();
        break;
    case kSolve: Solve(); break;
    case kExit: Exit(); break;
    case kHelp:
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
        break;
    default: break;
    }
}

void CTileGameDlg::keyPressEvent(QKeyEvent* event)
{
    const auto key = platform::keyMessageFor(*event);
    // In the screen saver any pressed key ends the show, even one with no key message.
    if (screenSaver()) {
        screenSaverInput();
        return;
    }
    if (!key)
        return;
    if (key->virtualKey == platform::vk::kEscape) {
        if (m_replaying || m_solvedWaiting) {
            // Escape ends the replay or the wait with result 2; the window stays open.
            m_result = kResultCancel;
            if (m_replaying)
                stopReplay();
            else
                finishSolvedWait();
        } else {
            reject();
        }
        return;
    }
    switch (key->virtualKey) {
    // The letters are matched as virtual-key codes, which are the upper-case characters.
    case platform::vk::kSpace: RunAction(kScramble); break;
    case 'H': RunAction(kHint); break;
    case 'I': RunAction(kMoreTiles); break;
    case 'D': RunAction(kFewerTiles); break;
    case 'S': RunAction(kSolve); break;
    case 'U': RunAction(kUnscramble); break;
    default: break;
    }
}

void CTileGameDlg::keyReleaseEvent(QKeyEvent* event)
{
    // A release counts too, but auto-repeats are left out.
    if (screenSaver() && !event->isAutoRepeat())
        screenSaverInput();
}

void CTileGameDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The bars record the press so that release can tell whether it ended on the same bar.
    m_bars.press(Point{event->position().toPoint().x(), event->position().toPoint().y()});
    m_bars.redrawFlagged();
}

void CTileGameDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Point at{event->position().toPoint().x(), event->position().toPoint().y()};
    // A release on a bar gives its action; otherwise a click below the button row, or anywhere in
    // the screen saver, which has no bars, goes to the board.
    const int action = m_bars.release(at);
    m_bars.redrawFlagged();
    if (action >= 0)
        RunAction(action);
    else if (at.y >= kButtonRowHeight || screenSaver())
        OnBoardClick(at);
}

void CTileGameDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (screenSaver()) {
        if (!m_watchingPointer)
            return;
        // The move is measured from the origin recorded when watching began; for example, with a
        // limit of 5 and an origin at (100,100), a pointer at (104,96) keeps the show running,
        // while one at (105,100) ends it.
        const QPoint moved = event->globalPosition().toPoint() - m_pointerOrigin;
        if (std::abs(moved.x()) >= m_pointerLimit || std::abs(moved.y()) >= m_pointerLimit)
            screenSaverInput();
        return;
    }
    // Outside the screen saver the bars follow the pointer and the buttons held, to show hover and
    // pressed states.
    m_bars.move(platform::mouseButtonFlags(event->buttons()),
                Point{event->position().toPoint().x(), event->position().toPoint().y()});
    m_bars.redrawFlagged();
}

void CTileGameDlg::closeEvent(QCloseEvent* event)
{
    // The close is refused so that the dialog ends through the end timer with its result set.
    event->ignore();
    if (screenSaver())
        screenSaverInput();
    else
        Exit();
}

void CTileGameDlg::reject()
{
    // Escape and close both come here, so they end the dialog the same way Exit does.
    if (screenSaver())
        screenSaverInput();
    else
        Exit();
}

// --- The stand-alone player's series -------------------------------------------------------

int runTileGameSeries(const CAssetBucketDB& show, QWidget* parent)
{
    // A show with no pictures returns the OK result without a message.
    int result = platform::SurfaceDialog::kResultOk;
    int played = 0;
    int lastTiles = TileBoard::kFewestTiles;
    bool allUnaided = true;
    for (int i = 0; i < show.GetCount(); ++i) {
        const CAssetBase* item = show.GetAt(i);
        if (!isPicture(item))
            continue;
        CTileGameDlg game(parent, CTileGameDlg::Variant::Player);
        game.SetPictureItem(item);
        game.SetPicture(true, false, nullptr);
        // Each picture gets its own player dialog, which ends once its board is solved; the first
        // result that is not OK ends the series and is returned.
        result = game.exec();
        if (result != platform::SurfaceDialog::kResultOk)
            return result;
        ++played;
        lastTiles = game.tilesPerSide();
        // One game that used the hint-free aids of replay, solve or exit loses the credit for the
        // whole series.
        allUnaided = allUnaided && game.unaided();
    }
    if (played > 0 && allUnaided) {
        // The message depends only on the tile count of the last game played.
        platform::messageBox(parent,
                             lastTiles < TileBoard::kMostTiles ? "Congratulations!  You have solved it!"
                                                               : "Congratulations!  You have solved the hardest Level!",
                             constants::kTitleTileGame);
    }
    return result;
}
