// The USE screen: layout, boxes, drawing, input routing, status texts and leaving.

#include "shows/CSShowDlg.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "collection/Rank.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "shell/BitmapScreen.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CIconDisplay.h"
#include "shell/CInterModeDlg.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CTavinApp.h"
#include "shell/CUIBar.h"
#include "shell/CollectionChanges.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"
#include "shell/Wallpaper.h"
#include "shows/CGizmoControl.h"

using platform::Point;
using platform::clientPoint;
using platform::mouseButtonFlags;
using platform::Rect;

namespace {

// LoadLayout reads this file from the program's system folder. When it is missing, the work area,
// the icon strip and the picker later fall back to their default rectangles, and no bars exist.
constexpr char kLayoutFile[] = "AuthorMode.txt";
// LoadLayout compares the text boxes' names with these four without regard to case. A text box
// with any other name is passed over.
constexpr char kTipBox[] = "authortextboxHELPCONTENTBOX";
constexpr char kCountBox[] = "authortextboxSTATUS_ASSETCOUNT";
constexpr char kRunTimeBox[] = "authortextboxSTATUS_RUNTIME";
constexpr char kSizeBox[] = "authortextboxSTATUS_SSFILESIZE";
// Both entries are turned into menu text as Latin-1. Each one calls OnMenuCommand with its own
// command.
constexpr char kMenuOpenFolder[] = "Open enclosing Folder...";
constexpr char kMenuSetWallpaper[] = "Set Image as Wallpaper";
// The work area's strip: the markers either side of the insertion cursor's cell.
constexpr int kMarkerFromRight = 407;
// Worked example: with an item area 1000 wide, the first marker covers columns 593 to 599. The
// second is moved right by the step and covers 725 to 731.
constexpr int kMarkerWidth = 6;
constexpr int kMarkerStep = 132;
// The colour is given as red, green and blue parts.
constexpr platform::ColourRef kMarkerColour = platform::colourRef(183, 175, 172);
// The status panels sit in the row of the work area's buttons: their lines in the middle of
// the row, in the smallest text, so that a long running time takes a second line.
constexpr int kStatusMarginX = 2;
constexpr int kStatusMarginY = 1;
constexpr int kStatusPointSize = 8;
// This is the side that both the icon strip's list and the work area's list get as their display
// width and height.
constexpr int kDisplaySide = 120;

// The shell's text-panel maker sets the vertical margin. The font, the vertical centring and the
// side margin are then set on the panel it returns.
std::unique_ptr<CStatusInfoBar> makeStatusPanel(const Rect& rect, platform::WindowSurface* owner)
{
    std::unique_ptr<CStatusInfoBar> panel = shell::makeTextPanel(rect, owner, kStatusMarginY);
    panel->SetFont(look::kTypeface, platform::colourRefFromPixel(look::kText), 1, kStatusPointSize);
    panel->centreVertically = true;
    panel->marginX = kStatusMarginX;
    return panel;
}

}  // namespace

// The constructor only frames the screen at its fixed size. The layout is loaded in OnInitDialog
// and the boxes on the first show. makeShow decides how FillWorkArea fills the work area.
CSShowDlg::CSShowDlg(QWidget* parent, CInterModeDlg* interMode, int makeShow)
    : SurfaceDialog(parent), m_interMode(interMode), m_makeShow(makeShow)
{
    shell::frameScreen(*this, kWidth, kHeight, true);
    // An options run opened from here can send items' files back to the folders to search or
    // take new ones in.
    connect(&shell::collectionChanges(), &shell::CollectionChanges::changed, this, [this] { CollectionChanged(); },
            Qt::QueuedConnection);
}

CSShowDlg::~CSShowDlg()
{
    // The timers are stopped first, so that no help or fast tick reaches the picker or the help
    // tip while they are being torn down.
    timers().killAll();
    // The manager and the picker point at the strips: they go first; the bars and panels
    // draw into this window and go before it does.
    m_manager.reset();
    m_picker.reset();
    // The work area's back buffer is freed while the strip object still exists, before it is
    // reset.
    if (m_workArea)
        m_workArea->FreeBackBuffer();
    m_workArea.reset();
    // The icon strip is released before its object is destroyed.
    if (m_iconStrip)
        m_iconStrip->Release();
    m_iconStrip.reset();
    m_countPanel.reset();
    m_runTimePanel.reset();
    m_sizePanel.reset();
    m_bars.clear();
}

// The boxes are not made here: showEvent makes them after the window first shows.
int CSShowDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CSShowDlg::OnInitDialog()
{
    // A new manager is made on each run and handed a pointer to m_record.
    m_manager = std::make_unique<CSShowMgr>();
    m_manager->SetInputRecord(&m_record);
    m_manager->SetScreen(this);
    if (!m_layoutLoaded)
        LoadLayout();
    // The record is reset by assignment, not replaced, so the pointer the manager holds stays
    // valid. A digit key of -1 stands for no digit pressed.
    m_record = CSShowMgr::InputRecord{};
    m_record.digitKey = -1;
    // The help timer only runs when a help system exists. It repeats the tip pick every interval,
    // in onTimer.
    if (g_helpSystem) {
        m_helpInterval = g_helpDuration;
        timers().set(kHelpTimer, m_helpInterval);
        g_helpSystem->PickItem(-1, CHelpSystem::kFlagUseScreen);
    }
    shell::setProgramIcon(*this);
    setWindowTitle(QString::fromLatin1(constants::kTitleUse));
    return true;
}

// --- Layout ---

void CSShowDlg::LoadLayout()
{
    // Without a directory tree nothing is loaded, and m_layoutLoaded stays false.
    if (!g_dirTree)
        return;
    const std::string path = g_dirTree->systemFolder + "/" + kLayoutFile;
    // The message box shows the missing path itself as its text.
    if (!platform::isRegularFile(path)) {
        platform::Services::messageBox().show(this, path, constants::kTitleMain, platform::Buttons::Ok,
                                              platform::Icon::Error);
        return;
    }
    // Bars are added and drawn as they are read. The source box, the gizmo display box and the
    // gizmo control box give the rectangles and names that CreateBoxes uses. A later record of the
    // same kind overwrites an earlier one.
    for (const ModeLayoutItem& record : shell::readLayoutFile(path)) {
        const Rect rect{record.left, record.top, record.right, record.bottom};
        if (record.isBar()) {
            m_bars.add(record, this).Draw();
        } else if (record.kind == kLayoutSourceBox) {
            m_workAreaRect = rect;
            m_workAreaName = record.name;
        } else if (record.kind == kLayoutGizmoDisplayBox) {
            m_iconStripRect = rect;
            m_iconStripName = record.name;
        } else if (record.kind == kLayoutGizmoControlBox) {
            m_pickerRect = rect;
            m_pickerName = record.name;
        } else if (record.kind == kLayoutTextBox) {
            if (platform::equalNoCase(record.name, kTipBox)) {
                shell::placeHelpTip(rect, this);
            } else if (platform::equalNoCase(record.name, kCountBox)) {
                m_countPanel = makeStatusPanel(rect, this);
            } else if (platform::equalNoCase(record.name, kRunTimeBox)) {
                m_runTimePanel = makeStatusPanel(rect, this);
            } else if (platform::equalNoCase(record.name, kSizeBox)) {
                m_sizePanel = makeStatusPanel(rect, this);
            }
        }
    }
    // The toggles are set only after every bar exists, because SetUpToggles finds each bar by its
    // index.
    m_layoutLoaded = true;
    SetUpToggles();
}

void CSShowDlg::SetUpToggles()
{
    // The rank filters and the kind switches start on, paint mode off, the icon size as the
    // user left it.
    for (const int index : {kBarOneStar, kBarTwoStars, kBarThreeStars, kBarBlueRibbon, kBarUnranked, kBarPictures,
                            kBarSlideShows, kBarVideos}) {
        // A bar the layout does not have is skipped, because Bar returns nothing for it.
        if (CUIBar* bar = Bar(index)) {
            bar->toggleMode = true;
            bar->toggleState = true;
        }
    }
    if (CUIBar* bar = Bar(kBarPaint)) {
        bar->toggleMode = true;
        bar->toggleState = false;
    }
    if (CUIBar* bar = Bar(kBarIconSize)) {
        // When the profile value cannot be read, full-size thumbnails stay on. Only a stored 0
        // switches them off.
        uint32_t full = 1;
        if (g_dirTree && !g_dirTree->ReadRegDword(full, constants::kRegAuthorFullSizeThumbs))
            full = 1;
        bar->toggleMode = true;
        bar->toggleState = full != 0;
    }
}

CUIBar* CSShowDlg::Bar(int index)
{
    return m_bars.at(index);
}

// --- Boxes ---

void CSShowDlg::CreateBoxes()
{
    // The manager is told the window on every call. The boxes themselves are made only once each.
    if (m_manager)
        m_manager->SetWindow(this);

    if (!m_workArea) {
        m_workArea = std::make_unique<CBucketDisplay>();
        // A width of 0 means the layout had no source box, so the default work area is used.
        const Rect area = m_workAreaRect.width() > 0 ? m_workAreaRect : kDefaultWorkArea;
        m_workArea->alignment = CBucketDisplay::kAlignCentred;
        m_workArea->currentGoesFirst = false;
        // No box lies over the work area: its cells reach its right edge.
        m_workArea->bufferCoversArea = true;
        m_workArea->Attach(this, true, true, false, m_workAreaName, true, area);
        // The markers are measured from the item area's right edge. Both take its full height.
        const int w = m_workArea->ItemAreaWidth();
        const int h = m_workArea->ItemAreaHeight();
        m_workArea->markers[0] = Rect{w - kMarkerFromRight, 0, w - kMarkerFromRight + kMarkerWidth, h};
        m_workArea->markers[1] = m_workArea->markers[0].translated(kMarkerStep, 0);
        m_workArea->markerColour = kMarkerColour;
        // The work area is filled before it gets its owner and before the manager is handed it.
        FillWorkArea();
        m_workArea->owner = this;
        if (m_manager)
            m_manager->SetWorkArea(m_workArea.get());
    }

    // The strip is made before the picker, because CreatePicker marks topics in the strip.
    if (!m_iconStrip)
        CreateIconStrip();
    if (!m_picker)
        CreatePicker(nullptr);
    // Every input handler tests this flag. Input that comes before the first DrawScreen is
    // ignored.
    m_boxesCreated = true;
}

void CSShowDlg::CreateIconStrip()
{
    m_iconStrip = std::make_unique<CIconDisplay>();
    m_iconStrip->Create(m_iconStripRect.width() > 0 ? m_iconStripRect : kDefaultIconStrip, this, m_iconStripName);
    if (CStatusInfoBar* panel = m_iconStrip->GetPanel()) {
        // The item's details in the screens' look, on the details panel.
        shell::setTextPanelLook(*panel);
    }
    // The same profile value that sets the icon-size toggle also sets the strip's zoom, with the
    // same default of on.
    uint32_t full = 1;
    if (g_dirTree && !g_dirTree->ReadRegDword(full, constants::kRegAuthorFullSizeThumbs))
        full = 1;
    m_iconStrip->SetZoom(full != 0);
    // The strip holds the items of m_currentTopic, sorted, and is drawn only when the main
    // database exists.
    if (g_mainDB) {
        CGizmoBucketDB& list = *m_iconStrip->GetList();
        g_mainDB->FillBucketByTopic(list, m_currentTopic);
        list.Sort(true);
        list.displayWidth = kDisplaySide;
        list.displayHeight = kDisplaySide;
        m_iconStrip->Redraw();
    }
}

void CSShowDlg::CreatePicker(const std::vector<std::string>* chosenTopics)
{
    m_picker = std::make_unique<CGizmoControl>();
    m_picker->Setup(this, m_pickerRect.width() > 0 ? m_pickerRect : kDefaultPicker, m_pickerName);
    // The strip's topics are marked first. Then either the caller's choice or the work area's own
    // topics decide the selection.
    m_picker->MarkTopicsInBucket(m_iconStrip.get());
    if (chosenTopics) {
        // A picker made anew: the user's choice stands, whatever the strip holds now (in paint
        // mode, picks from every topic). The caller rebuilds the strip.
        m_picker->SelectTopics(*chosenTopics);
    } else {
        m_picker->MarkTopicsOf(m_workArea ? m_workArea->GetBucket() : nullptr);
    }
    // Starting the fast timer makes onTimer forward every tick to the picker.
    timers().set(kFastTimer, kFastTimerMs);
}

void CSShowDlg::FillWorkArea()
{
    // The work area is filled once per screen, even if the boxes are made again.
    if (m_workAreaFilled)
        return;
    m_workAreaFilled = true;
    CAssetBucketDB& list = *m_workArea->GetBucket();
    const std::string handOff = g_dirTree ? g_dirTree->GetTempSlideShowPath() : std::string();
    // Three cases. A show being made uses the hand-off file if it exists. Without that file it
    // takes the last topic the database lists, at three stars. When no show is being made, the
    // work area reloads its own list.
    if (m_makeShow && !handOff.empty() && platform::isRegularFile(handOff)) {
        FillFromHandOff(handOff);
    } else if (m_makeShow) {
        std::vector<std::string> topics;
        if (g_mainDB && g_mainDB->GetTopics(topics) > 0) {
            list.displayWidth = kDisplaySide;
            list.displayHeight = kDisplaySide;
            m_workArea->FillFromTopic(topics.back(), kRankThreeStars);
        }
    } else {
        m_workArea->Reload(this);
    }
    // Clearing makeShow keeps a later fill from running the make-show path again.
    m_makeShow = 0;
}

void CSShowDlg::FillFromHandOff(const std::string& path)
{
    CAssetBucketDB& list = *m_workArea->GetBucket();
    // When the hand-off cannot be read, the list is left as it was and nothing is redrawn.
    if (!list.LoadSlideShowList(path))
        return;
    list.DropMissingFiles();
    // Going backwards keeps the indices still to be visited valid while items are removed. Only
    // three-star and blue-ribbon slides stay.
    for (int p = list.GetCount() - 1; p >= 0; --p) {
        const int rank = list.GetAt(p)->rank;
        if (rank != kRankThreeStars && rank != kRankBlueRibbon)
            list.RemoveAt(p);
    }
    // The hand-off lists the CHOOSE screen's newest first: the show starts with the oldest.
    CAssetBucketDB reversed;
    // The list is reversed through a copy, keeping each slide's database index and transition. For
    // example C, B, A becomes A, B, C.
    for (int p = list.GetCount() - 1; p >= 0; --p)
        reversed.AddCopy(*list.GetAt(p), list.GetDbIndex(p), list.GetTransition(p));
    list.Clear();
    for (int p = 0; p < reversed.GetCount(); ++p)
        list.AddCopy(*reversed.GetAt(p), reversed.GetDbIndex(p), reversed.GetTransition(p));
    list.displayWidth = kDisplaySide;
    list.displayHeight = kDisplaySide;
    m_workArea->Reload(this);
    // The current index is 0, or -1 when no slide survived. The insertion cursor starts before the
    // first cell.
    m_workArea->currentIndex = list.GetCount() > 0 ? 0 : -1;
    m_workArea->insertionCursor = 0;
    m_workArea->Layout();
    m_workArea->Draw();
}

// The result is the screen rectangle of the cell under the insertion cursor, cut to the item area.
// It is empty when there is no work area or the cursor lies outside the cells. Right clicks test
// it.
Rect CSShowDlg::CurrentItemZone() const
{
    if (!m_workArea)
        return {};
    const int cursor = m_workArea->insertionCursor;
    if (cursor < 0 || cursor >= int(m_workArea->cells.size()))
        return {};
    // The strip shows its buffer from column H + 12 on, its cells moved by the scroll.
    const Rect cell = m_workArea->cells[size_t(cursor)].translated(m_workArea->scrollPosition, 0);
    // The scroll position shifts the cell. For example, a cell starting at 150 with a scroll of
    // -50 starts at column 100 of the buffer, which is then placed relative to the shown column.
    const Rect& item = m_workArea->itemArea;
    const int shown = item.left - (m_workArea->ItemAreaHeight() + CBucketDisplay::kCellGap);
    return Rect{shown + cell.left, item.top + cell.top, shown + cell.right, item.top + cell.bottom}.intersected(item);
}

// --- Drawing ---

void CSShowDlg::showEvent(QShowEvent* event)
{
    SurfaceDialog::showEvent(event);
    if (!m_firstShow)
        return;
    // Only the first show schedules the drawing. Later shows after a hide draw nothing new here.
    m_firstShow = false;
    // Filling the boxes loads pictures with progress: never inside the show or a paint.
    QTimer::singleShot(0, this, [this] { DrawScreen(); });
}

void CSShowDlg::DrawScreen()
{
    // Any missing box makes CreateBoxes run again. It rebuilds only the boxes that do not exist.
    if (!m_workArea || !m_iconStrip || !m_picker)
        CreateBoxes();
    surface().fill(look::qColour(look::kGround));
    DrawBars();
    DrawBoxes();
    ShowTip();
    UpdateStatus();
    invalidate();
    // The in-between screen is hidden only once this screen has been fully drawn over.
    if (m_interMode && m_interMode->isVisible())
        m_interMode->hide();
}

void CSShowDlg::DrawBars() { m_bars.drawArtFirst(this); }

void CSShowDlg::DrawBoxes()
{
    if (m_workArea) {
        // The owner is set again before each draw, so the work area draws into this window.
        m_workArea->owner = this;
        m_workArea->Draw();
    }
    if (m_iconStrip)
        m_iconStrip->Redraw();
    if (m_picker)
        m_picker->Draw();
}

void CSShowDlg::ShowTip()
{
    if (g_helpSystem)
        g_helpSystem->ShowTip(this);
}

// DrawScreen only invalidates. repaint makes the paint happen before this returns.
void CSShowDlg::RepaintNow()
{
    DrawScreen();
    repaint();
}

// Every bar is marked for redraw. UpdateInfoBox then draws them all, as after focusInEvent.
void CSShowDlg::ResetElementStates()
{
    for (const auto& bar : m_bars.all()) {
        bar->owner = this;
        bar->redraw = true;
    }
}

void CSShowDlg::UpdateInfoBox()
{
    // Three passes, so that pressed and switched-on bars end up on top; pictures first.
    for (const bool art : {true, false}) {
        // The first loop runs twice: art bars first, then the rest. Each time it draws only bars
        // that are marked, normal and switched off.
        for (const auto& bar : m_bars.all()) {
            bar->owner = this;
            if (bar->redraw && (bar->kind == kLayoutArt) == art && bar->state == CUIBar::kStateNormal &&
                !bar->toggleState)
                bar->Draw();
        }
    }
    for (const auto& bar : m_bars.all()) {
        if (bar->redraw && bar->state == CUIBar::kStateHover && !bar->toggleState)
            bar->Draw();
    }
    // Switched-on bars are drawn in this last pass whether or not they are marked, so they always
    // end up on top.
    for (const auto& bar : m_bars.all()) {
        if ((bar->redraw && bar->state == CUIBar::kStatePressed) || bar->toggleState)
            bar->Draw();
    }
    if (m_iconStrip) {
        if (CStatusInfoBar* panel = m_iconStrip->GetPanel()) {
            const CGizmoBucketDB* list = m_iconStrip->GetList();
            // The details panel shows the hovered item, or nothing when the hover index lies
            // outside the list.
            const int hover = m_iconStrip->HoverIndex();
            panel->SetItemInfo(list && hover >= 0 && hover < list->GetCount() ? list->GetAt(hover) : nullptr);
            panel->Draw();
        }
    }
    UpdateStatus();
}

void CSShowDlg::UpdateStatus()
{
    if (!m_workArea)
        return;
    const CAssetBucketDB* list = m_workArea->GetBucket();
    // Without a list the count is 0.
    const int n = list ? list->GetCount() : 0;
    if (m_countPanel) {
        m_countPanel->lines = {std::to_string(n) + " slide" + (n == 1 ? "" : "s")};
        m_countPanel->Draw();
    }
    if (m_runTimePanel && list) {
        const float transition = float(list->settings[CAssetBucketDB::kTransitionTime]);
        const float display = float(list->settings[CAssetBucketDB::kDisplayTime]);
        // The settings are in milliseconds. Example: 5 slides, transition 2000 and display 3000
        // give (4×2000 + 5×3000) × 0.001 = 23 s. With no slides the sum is negative and is set to
        // 0, and so is any result that is not above 0.
        float seconds = (float(n - 1) * transition + float(n) * display) * 0.001f;
        if (!(seconds > 0.0f))
            seconds = 0.0f;
        m_runTimePanel->lines = {"Running time: " + CStatusInfoBar::FormatTime(seconds)};
        m_runTimePanel->Draw();
    }
    if (m_sizePanel) {
        // The count is widened to 64 bits before it is multiplied, so a large list does not
        // overflow int.
        m_sizePanel->lines = {"Size: " + CStatusInfoBar::FormatSize(int64_t(n) * kBytesPerSlide)};
        m_sizePanel->Draw();
    }
}

// --- Leaving ---

bool CSShowDlg::WorkAreaHasItems() const
{
    // True only when there is a work area with a list that holds at least one item.
    return m_workArea && m_workArea->GetBucket() && m_workArea->GetCount() > 0;
}

bool CSShowDlg::ConfirmLeave(bool quitting)
{
    // A program ending on a signal asks nobody.
    if (CTavinApp::EndingOnSignal())
        return true;
    // Leaving an empty work area asks nothing.
    if (!WorkAreaHasItems())
        return true;
    const platform::Answer answer = platform::Services::messageBox().show(
        this, quitting ? kQuitQuestion : kLeaveQuestion, constants::kTitleMain, platform::Buttons::YesNo,
        platform::Icon::Error);
    // Only an explicit No keeps the screen. Any other answer lets it go.
    return answer != platform::Answer::No;
}

void CSShowDlg::reject()
{
    // Closing from the system keeps the next-mode code as it is: the mode loop set it to quit
    // before it opened the screen, unless a leave bar answered No changed it since.
    const bool quitting = !g_app || g_app->nextMode == CTavinApp::kModeQuit;
    // The question depends on the next mode: quitting or leaving.
    if (ConfirmLeave(quitting))
        SurfaceDialog::reject();
}

void CSShowDlg::SetNextMode(int code)
{
    if (g_app)
        g_app->nextMode = CTavinApp::NextMode(code);
}

// With setFirst, the sound plays and the next mode is set before the question, so a No keeps the
// changed next mode. Without it, the question comes first and a No changes nothing.
void CSShowDlg::Leave(int nextMode, const char* sound, bool setFirst)
{
    if (setFirst) {
        if (sound)
            shell::playSound(sound, false);
        SetNextMode(nextMode);
        if (!ConfirmLeave(nextMode == CTavinApp::kModeQuit))
            return;
    } else {
        if (!ConfirmLeave(nextMode == CTavinApp::kModeQuit))
            return;
        if (sound)
            shell::playSound(sound, false);
        SetNextMode(nextMode);
    }
    // Inside a nested event pump the screen ends through its close code. Otherwise it ends
    // directly with 0.
    if (platform::PumpScope::depth() > 0)
        endWithCode(kCloseNormal);
    else
        done(0);
}

void CSShowDlg::OnMenuCommand(int command)
{
    if (!m_workArea || !g_dirTree)
        return;
    if (command == kCommandOpenFolder) {
        // The strip's current item: its last one, as the strip keeps it.
        if (const CAssetBase* item = m_workArea->GetCurrentItem())
            g_dirTree->ExploreFolderOf(item->path);
    } else if (command == kCommandSetWallpaper && WorkAreaHasItems()) {
        // The wallpaper comes from the item at the insertion cursor, which is the cell the right
        // click hit, not the current item.
        if (CAssetBase* item = m_workArea->GetAt(m_workArea->insertionCursor))
            shell::setWallpaperOrTell(this, *item);
    }
}

void CSShowDlg::ShowMenu(const QPoint& globalPoint)
{
    QMenu menu(this);
    menu.addAction(QString::fromLatin1(kMenuOpenFolder), this, [this] { OnMenuCommand(kCommandOpenFolder); });
    menu.addAction(QString::fromLatin1(kMenuSetWallpaper), this, [this] { OnMenuCommand(kCommandSetWallpaper); });
    // m_openMenu points at the stack menu only while it runs. It is cleared as soon as exec
    // returns.
    m_openMenu = &menu;
    menu.exec(globalPoint);
    m_openMenu = nullptr;
}

// --- Input ---

bool CSShowDlg::TextBarHasFocus() const
{
    const auto& bars = m_bars.all();
    return std::any_of(bars.begin(), bars.end(), [](const auto& bar) { return bar->textBar && bar->focus; });
}

// When more than one text bar has focus, the last one in order sets the topic.
void CSShowDlg::CopyFocusedText()
{
    for (const auto& bar : m_bars.all()) {
        if (bar->textBar && bar->focus)
            m_currentTopic = bar->text;
    }
}

void CSShowDlg::keyPressEvent(QKeyEvent* event)
{
    // Every key is the screen's: Escape and Enter never reach the dialog's own handling.
    event->accept();
    const auto key = platform::keyMessageFor(*event);
    // Return is ignored on press. It is handled on release, where it starts the search.
    if (!key || !m_boxesCreated || key->virtualKey == platform::vk::kReturn)
        return;
    // F1 opens the help file unless a text bar is being typed into.
    if (key->virtualKey == platform::vk::kF1 && !TextBarHasFocus()) {
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
        return;
    }
    for (const auto& bar : m_bars.all())
        bar->OnKeyDown(key->virtualKey);
    // The keys reach the manager only when the layout has at least as many bars as the search text
    // bar's index needs.
    CopyFocusedText();
    // Typing into a text bar never drives the show.
    if (BarCount() > kBarSearchText && !TextBarHasFocus() && m_manager)
        m_manager->OnKeyDown(key->virtualKey);
}

void CSShowDlg::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    const auto key = platform::keyMessageFor(*event);
    if (!key)
        return;
    // Releasing Return in the focused search bar ends the editing, redraws the bar and runs the
    // search under a wait cursor. The release never reaches the manager.
    if (key->virtualKey == platform::vk::kReturn) {
        CUIBar* search = Bar(kBarSearchText);
        if (search && search->focus) {
            search->focus = false;
            search->ClearSelection();
            search->state = CUIBar::kStateNormal;
            search->redraw = true;
            search->Draw();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            DoAction(kBarSearch);
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    if (m_boxesCreated && BarCount() > kBarSearchText && !TextBarHasFocus() && m_manager)
        m_manager->OnKeyUp(key->virtualKey);
}

void CSShowDlg::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_boxesCreated)
        return;
    const Point point = clientPoint(event->position());
    if (event->button() == Qt::RightButton) {
        // The menu opens only for a right click on the cell under the insertion cursor.
        if (WorkAreaHasItems() && m_workArea->insertionCursor >= 0 && CurrentItemZone().contains(point))
            ShowMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const unsigned flags = mouseButtonFlags(event->buttons());
    if (m_manager)
        m_manager->OnLButtonDown(flags, point);
    for (const auto& bar : m_bars.all()) {
        bar->OnLButtonDown(point);
        // Clicking a focused text bar that still reads "NO TOPIC" counts as a help action.
        if (bar->textBar && bar->focus && bar->text == "NO TOPIC" && bar->HitTest(point) && g_helpSystem)
            g_helpSystem->CountAction(CHelpSystem::kSShowAssignTitle);
    }
    UpdateInfoBox();
    if (m_picker)
        m_picker->OnLButtonDown(point);
    if (m_iconStrip) {
        m_iconStrip->OnLButtonDown(flags, point);
        // A click that pressed an icon hands it, with the point, to OnIconPicked.
        if (m_iconStrip->pressedIndex >= 0)
            OnIconPicked(m_iconStrip->pressedIndex, point);
    }
    // A press in the drag strip starts moving the window. The release ends it.
    if (kDragStrip.contains(point))
        m_drag.start(*this, event->position().toPoint());
    UpdateStatus();
}

void CSShowDlg::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const Point point = clientPoint(event->position());
    if (event->button() == Qt::RightButton) {
        if (m_boxesCreated && m_manager)
            m_manager->OnRButtonUp(point);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The drag is ended before the boxes check, so a drag started early still ends.
    m_drag.end(*this);
    if (!m_boxesCreated)
        return;
    if (m_manager)
        m_manager->OnLButtonUp(point);
    // Every bar clicked acts, each as its release reaches it.
    for (int i = 0; i < m_bars.count(); ++i) {
        // Each bar that reports a click acts at once, before later bars see the release. An action
        // can change the bars that come after it.
        if (m_bars.at(i)->OnLButtonUp(point))
            DoAction(int(i));
    }
    UpdateInfoBox();
    if (m_picker)
        m_picker->OnLButtonUp(point);
    if (m_iconStrip) {
        // Dragging is cleared and a move is sent, so the strip works out its hover again at the
        // release point.
        m_iconStrip->dragging = false;
        m_iconStrip->OnMouseMove(mouseButtonFlags(event->buttons()), point);
    }
}

void CSShowDlg::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // The window drag follows only while the left button is held.
    m_drag.follow(*this, event->position().toPoint(), event->buttons() & Qt::LeftButton);
    if (!m_boxesCreated)
        return;
    const Point point = clientPoint(event->position());
    const unsigned flags = mouseButtonFlags(event->buttons());
    if (m_manager)
        m_manager->OnMouseMove(flags, point);
    // Bars update their hover only while the pointer is outside the icon strip.
    if (!m_iconStrip || !m_iconStrip->GetRect().contains(point)) {
        m_bars.move(flags, point);
        UpdateInfoBox();
    }
    if (m_picker)
        m_picker->OnMouseMove(flags, point);
    if (m_iconStrip)
        m_iconStrip->OnMouseMove(flags, point);
}

void CSShowDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const Point point = clientPoint(event->position());
    // A double click presses the bars at the point. The strip gets it only inside its rectangle.
    m_bars.press(point);
    UpdateInfoBox();
    if (m_iconStrip && m_iconStrip->GetRect().contains(point))
        m_iconStrip->OnDoubleClick(point);
}

void CSShowDlg::leaveEvent(QEvent* event)
{
    // Hover ends when the pointer leaves the window.
    if (m_boxesCreated) {
        // Hover states are cleared and the bars redrawn without it.
        m_bars.leave();
        UpdateInfoBox();
    }
    SurfaceDialog::leaveEvent(event);
}

void CSShowDlg::focusInEvent(QFocusEvent* event)
{
    SurfaceDialog::focusInEvent(event);
    if (!m_boxesCreated)
        return;
    // When focus returns, every bar, the tip and the boxes are drawn again.
    ResetElementStates();
    UpdateInfoBox();
    ShowTip();
    DrawBoxes();
}

void CSShowDlg::onTimer(int id)
{
    // The help tip is picked and shown again only on the help timer.
    if (id == kHelpTimer && g_helpSystem) {
        g_helpSystem->PickItem(-1, CHelpSystem::kFlagUseScreen);
        g_helpSystem->ShowTip(this);
    }
    // The picker gets every tick, whichever timer fired.
    if (m_picker)
        m_picker->OnTimer();
}

void CSShowDlg::onMessage(const platform::WindowMessage& message)
{
    // When an animation ends, the help tip is shown again.
    if (message.message() == platform::kWmUser201AnimationEnded)
        ShowTip();
}

// --- The mode loop's opener ---

namespace shows {

int runUseScreen(QWidget* owner, CInterModeDlg* interMode, int makeShow)
{
    // The screen lives only for this call. Its modal result is returned to the mode loop.
    CSShowDlg screen(owner, interMode, makeShow);
    return screen.DoModal();
}

}  // namespace shows
