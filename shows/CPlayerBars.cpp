// The stand-alone player's control frame: the bars of "PlayerMode.txt", placed against the
// window's size, and what each one does.

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "imaging/MediaPlayback.h"
#include "platform/AsciiCase.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "shell/CUIBar.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"
#include "shows/CPlayerDlg.h"

using platform::Rect;

namespace {

// Appended straight to g_dirTree->systemFolder, so the leading slash is the only separator between
// folder and file name.
constexpr char kLayoutFile[] = "/PlayerMode.txt";

// The bars by what they do.
enum Bar : int {
    // Each value is an index into bars, which holds one bar per record in the order
    // shell::layoutBars returns them. A value at or past bars.size() names no bar, and every use
    // below checks for that and skips it.
    kResizeCorner = 3,
    kClose = 5,
    kMoveArea = 6,
    kNext = 7,
    kFullScreen = 8,
    kHelp = 9,
    kLoop = 13,
    kMinimise = 14,
    kStop = 15,
    kOpen = 16,
    kOptions = 17,
    kPause = 18,
    kFullScreenTop = 19,
    kPrevious = 20,
    kSound = 23,
    kWeb = 26,
};

// The stand-alone player's options: nothing to set, and nothing is stored.
void runOptionsDialog(QWidget* parent)
{
    // The dialog is modal and lives on the stack; the layout and buttons have it as parent, so
    // they go with it. Its result is not read.
    QDialog dialog(parent);
    dialog.setWindowTitle("Options");
    auto* layout = new QVBoxLayout(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace

bool CPlayerDlg::LoadPlayerLayout()
{
    // After a first load the cached flag is returned at once. Without g_dirTree the flag is still
    // false, so false comes back.
    if (layoutLoaded || !g_dirTree)
        return layoutLoaded;
    const std::string path = g_dirTree->systemFolder + kLayoutFile;
    // A missing layout file shows its path and returns false without setting layoutLoaded, so a
    // later call looks for the file again.
    if (!platform::isRegularFile(path)) {
        platform::messageBox(this, path, constants::kTitlePlayer);
        return false;
    }
    for (const ModeLayoutItem& record : shell::layoutBars(shell::readLayoutFile(path))) {
        auto bar = std::make_unique<CUIBar>();
        bar->Create(Rect{record.left, record.top, record.right, record.bottom}, this, record.kind, record.name,
                    true);
        bars.push_back(std::move(bar));
    }
    layoutLoaded = true;
    // The bars are the window's frame: no window manager's frame stands over them, windowed or
    // when full screen is left again. The layout is read before the window first shows
    // (changing a shown window's flags would hide it).
    if (!isVisible())
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The Loop and Sound bars act as toggles whose state starts from loopRequest and soundRequest;
    // the size checks cover a layout with fewer bars than these indexes.
    if (bars.size() > kLoop) {
        bars[kLoop]->toggleMode = true;
        bars[kLoop]->toggleState = loopRequest;
    }
    if (bars.size() > kSound) {
        bars[kSound]->toggleMode = true;
        bars[kSound]->toggleState = soundRequest;
    }
    return true;
}

void CPlayerDlg::RelayoutBars()
{
    // Every bar is placed anew and marked for redraw, so the next DrawBars draws all of them;
    // owner is set back to this window.
    LayoutBars();
    for (auto& bar : bars) {
        bar->owner = this;
        bar->redraw = true;
    }
}

int CPlayerDlg::BarWidth(int index) const
{
    // An index with no bar measures 0, so a bar missing from the layout takes no room in FrameRows
    // or LayoutBars.
    return index >= 0 && index < int(bars.size()) ? bars[size_t(index)]->upPicture.width() : 0;
}

int CPlayerDlg::BarHeight(int index) const
{
    return index >= 0 && index < int(bars.size()) ? bars[size_t(index)]->upPicture.height() : 0;
}

Rect CPlayerDlg::FrameRows() const
{
    if (bars.empty() || embedded)
        return Rect{};
    // The top frame is the taller of the title row plus the menu row under it and each window
    // button. For example, a move area 20 high, a menu row 18 high and a close button 24 high give
    // max(38, 24) = 38.
    const int menuRow = std::max({BarHeight(kOpen), BarHeight(kHelp), BarHeight(kWeb)});
    const int top = std::max({BarHeight(kMoveArea) + menuRow, BarHeight(kClose), BarHeight(kFullScreenTop),
                              BarHeight(kMinimise)});
    // The bottom frame is the taller of the button row (measured by kFullScreen) and the resize
    // corner; left and right stay 0.
    const int bottom = std::max(BarHeight(kFullScreen), BarHeight(kResizeCorner));
    return Rect{0, top, 0, bottom};
}

void CPlayerDlg::LayoutBars()
{
    if (bars.empty())
        return;
    // Bounds are cleared first, so a bar that no placement below names, such as kOptions, keeps an
    // empty rect.
    for (auto& bar : bars)
        bar->bounds = Rect{};
    const int ww = width();
    const int wh = height();
    auto W = [&](int k) { return BarWidth(k); };
    auto H = [&](int k) { return BarHeight(k); };
    auto place = [&](int k, Rect r) {
        if (k < int(bars.size())) {
            bars[size_t(k)]->bounds = r;
            // The text area is inset 4 pixels from the left and 2 from the top of the bar's rect.
            bars[size_t(k)]->textRect = Rect{r.left + 4, r.top + 2, r.right, r.bottom};
        }
    };
    auto at = [&](int k) { return k < int(bars.size()) ? bars[size_t(k)]->bounds : Rect{}; };
    // Every bar shows at its picture's own size: the title row, the menu row under it and the
    // button row at the bottom, the window's buttons at the right of the title row.
    const int topRow = H(kMoveArea);
    place(kMoveArea, Rect{0, 0, W(kMoveArea), topRow});
    // The window buttons are chained leftwards from the right edge: with ww = 800 and a close
    // button 30 wide, close spans 770 to 800 and the full-screen button ends at 770.
    place(kClose, Rect{ww - W(kClose), 0, ww, H(kClose)});
    place(kFullScreenTop, Rect{at(kClose).left - W(kFullScreenTop), 0, at(kClose).left, H(kFullScreenTop)});
    place(kMinimise, Rect{at(kFullScreenTop).left - W(kMinimise), 0, at(kFullScreenTop).left, H(kMinimise)});
    int left = 0;
    // The menu bars run left to right under the title row, each starting where the one before
    // ended.
    for (int k : {kOpen, kHelp, kWeb}) {
        place(k, Rect{left, topRow, left + W(k), topRow + H(k)});
        left = at(k).right;
    }
    // The whole button row takes its top from kFullScreen's height; bars of other heights share
    // that top.
    const int bottomTop = wh - H(kFullScreen);
    left = 0;
    for (int k : {kFullScreen, kSound, kPrevious, kPause, kNext, kStop, kLoop}) {
        place(k, Rect{left, bottomTop, left + W(k), bottomTop + H(k)});
        left = at(k).right;
    }
    place(kResizeCorner, Rect{ww - W(kResizeCorner), wh - H(kResizeCorner), ww, wh});

    // Full screen with the pointer hidden, or embedded, places the bars but paints no frame.
    if (fullScreen && (embedded || cursorHidden))
        return;
    // The frame: one panel round the picture, the bars lying on it, and the rule under the
    // title row that the title bar's own picture carries on.
    platform::DeviceContext dc(surface());
    // The view is clipped to the window, so the four panel rects never reach outside it; an empty
    // one is skipped.
    const Rect view = viewRect.intersected(Rect{0, 0, ww, wh});
    auto fill = [&](Rect r, uint32_t pixel) {
        if (!r.isEmpty())
            dc.fillRect(r, platform::colourRefFromPixel(pixel));
    };
    fill(Rect{0, 0, ww, view.top}, look::kPanel);
    fill(Rect{0, view.bottom, ww, wh}, look::kPanel);
    fill(Rect{0, view.top, view.left, view.bottom}, look::kPanel);
    fill(Rect{view.right, view.top, ww, view.bottom}, look::kPanel);
    // The one-pixel rule sits on the title row's last line, drawn only when that row lies within
    // the panel above the view.
    if (topRow > 0 && topRow <= view.top)
        fill(Rect{0, topRow - 1, ww, topRow}, look::kSeparator);
    invalidate();
}

void CPlayerDlg::DrawBars()
{
    if (bars.empty() || embedded || (fullScreen && cursorHidden))
        return;
    // Bars are drawn in three passes by state, so pressed bars land over normal and hover ones. A
    // toggled-on bar is drawn only in the pressed pass, even without its redraw flag; any other
    // bar only when flagged and in its own state's pass.
    for (int pass : {CUIBar::kStateNormal, CUIBar::kStateHover, CUIBar::kStatePressed}) {
        for (auto& bar : bars) {
            const bool toggledOn = bar->toggleMode && bar->toggleState;
            if (toggledOn ? pass == CUIBar::kStatePressed : (bar->redraw && bar->state == pass))
                bar->Draw();
        }
    }
}

void CPlayerDlg::OnBarClicked(int index)
{
    // The profile store is opened for every click, also for the bars that write nothing to it.
    platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    switch (index) {
    case kClose:
        CloseLater(kCloseCancelled);
        break;
    case kNext:
        nextRequest = true;
        break;
    case kFullScreen:
    case kFullScreenTop:
        // The new full-screen state is stored, the pointer is shown, and the idle stopwatch and
        // pointer position restart, so the idle check counts from this click.
        cursorHidden = false;
        if (fullScreen) {
            profile.writeInt(kFullScreenValue, 0);
            LeaveFullScreen();
        } else {
            profile.writeInt(kFullScreenValue, 1);
            EnterFullScreen();
        }
        idleStopwatch.Reset();
        RememberPointer();
        break;
    case kHelp:
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
        break;
    case kLoop:
        loopRequest = !loopRequest;
        profile.writeInt(kLoopValue, loopRequest ? 1 : 0);
        break;
    case kMinimise:
        showMinimized();
        break;
    case kStop:
        stopRequest = true;
        break;
    case kOpen:
        OpenOtherShow();
        break;
    case kOptions:
        runOptionsDialog(this);
        break;
    case kPause:
        // Pause, next, previous and stop only set flags; the play manager's transition and wait
        // loops read them at their next look.
        pauseRequest = !pauseRequest;
        break;
    case kPrevious:
        previousRequest = true;
        break;
    case kSound:
        soundRequest = !soundRequest;
        profile.writeInt(kSoundValue, soundRequest ? 1 : 0);
        // The sound bar's new state also runs or pauses the media playback.
        if (soundRequest)
            MediaRun();
        else
            MediaPause();
        break;
    case kWeb:
        if (g_dirTree)
            g_dirTree->OpenDocument(g_dirTree->MakerWebPage(""));
        break;
    default:
        break;
    }
}

void CPlayerDlg::OpenOtherShow()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::OpenOne;
    request.filter = constants::kShowFileFilter;
    if (g_dirTree)
        request.startFolder = g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kSlideshowFolder);
    const platform::FileDialogResult chosen = platform::Services::filePicker().run(this, request);
    if (!chosen.accepted || chosen.files.empty())
        return;
    const std::string& file = chosen.files.front();
    const std::string folder = platform::folderOf(file);
    const std::string name = platform::fileNameOf(file);
    std::vector<std::string> shows;
    int start = 0;
    // The play list is every .qvr file in the chosen file's folder, in listing order. The chosen
    // file is matched without regard to case; if no entry matches, play starts at index 0.
    for (const std::string& entry : platform::listDirectory(folder, platform::ListFlags::Files, "*.qvr")) {
        if (platform::equalNoCase(entry, name))
            start = int(shows.size());
        shows.push_back(folder + "/" + entry);
    }
    // An empty listing leaves the current play list and show untouched.
    if (shows.empty())
        return;
    playList = shows;
    playIndex = start;
    // The show on screen stops at once; the new list starts at the next paint.
    playListDone = true;
    startPlayListOnPaint = true;
    // The stop request ends the blocking play loop of the show on screen, and update asks for the
    // paint that starts the new list.
    stopRequest = true;
    update();
}
