// The USE screen's actions: what each bar does, the hand-offs to the other dialogs and
// programs, and what a picked icon brings into the show.

#include "shows/CSShowDlg.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/Rank.h"
#include "collection/SafeNames.h"
#include "collection/ShowFile.h"
#include "imaging/Constants.h"
#include "imaging/MediaPlayback.h"
#include "platform/Cursor.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/Services.h"
#include "shell/BitmapScreen.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CIconDisplay.h"
#include "shell/COptionsDlg.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/CUIBar.h"
#include "shell/ScreenOpeners.h"
#include "shows/CDlgAddSShowToDB.h"
#include "shows/CEffectDlg.h"
#include "shows/CGizmoControl.h"
#include "shows/CSShowSettingsDlg.h"
#include "shows/CTileGameDlg.h"

namespace {

constexpr char kNoVideoMosaic[] = "Mosaics cannot be made from video clips.";
constexpr char kGalleryShowName[] = "forgallery.qvr";
constexpr char kGalleryFilter[] = "Select Slideshow to Load... (*.qvr)|*.qvr|All Files (*.*)|*.*||";
// The gallery's show: every picture fitted into this square.
constexpr int kGallerySide = 512;

// The filter bars and what each one stands for in the picker.
struct RankBar {
    int bar;
    uint32_t bit;
    CHelpSystem::Action counter;
};
constexpr RankBar kRankBars[] = {
    {CSShowDlg::kBarUnranked, CGizmoControl::kRankUnranked, CHelpSystem::kSShowRankFilterUnprocessed},
    {CSShowDlg::kBarOneStar, CGizmoControl::kRankOneStar, CHelpSystem::kSShowRankFilterOneStar},
    {CSShowDlg::kBarTwoStars, CGizmoControl::kRankTwoStars, CHelpSystem::kSShowRankFilterTwoStars},
    {CSShowDlg::kBarThreeStars, CGizmoControl::kRankThreeStars, CHelpSystem::kSShowRankFilterThreeStars},
    {CSShowDlg::kBarBlueRibbon, CGizmoControl::kRankBlueRibbon, CHelpSystem::kSShowRankFilterBlueRibbon},
};
constexpr int kKindBars[] = {CSShowDlg::kBarPictures, CSShowDlg::kBarVideos, CSShowDlg::kBarSlideShows};

bool isPicture(const CAssetBase* item) { return item && item->GetType() == CAssetBase::kTypeImage; }
bool isVideo(const CAssetBase* item) { return item && item->GetType() == CAssetBase::kTypeVideo; }

}  // namespace

// --- The action table ---

void CSShowDlg::DoAction(int bar)
{
    if (bar < 0 || bar >= BarCount())
        return;
    switch (bar) {
    case kBarPreview: Preview(); break;
    case kBarChoose: Leave(CTavinApp::kModeChoose, nullptr, true); break;
    case kBarMainScreen:
        // The code is set before the question, as for CHOOSE: answered No, the screen stays
        // open, and a later close of the window returns to the main screen instead of quitting.
        Leave(CTavinApp::kModeMain, constants::kSoundModeSwitch, true);
        break;
    case kBarQuit:
    case kBarQuitToo: Leave(CTavinApp::kModeQuit, constants::kSoundShutdown, false); break;
    case kBarOptions: RunOptions(); break;
    case kBarSaveAndShare: RunSaveAndShare(); break;
    case kBarPrint: RunPrint(); break;
    case kBarMosaic: RunMosaic(); break;
    case kBarTileGame: RunTileGame(); break;
    case kBarGallery: RunGallery(); break;
    case kBarEdit:
        EditCurrent();
        UpdateStatus();
        break;
    case kBarSettings: RunSettings(); break;
    case kBarNewShow: NewShow(); break;
    case kBarDelete: DeleteCurrent(); break;
    case kBarMoveRight: MoveCurrent(true); break;
    case kBarMoveLeft: MoveCurrent(false); break;
    case kBarCursorNext:
    case kBarCursorPrevious:
    case kBarCursorLast:
    case kBarCursorFirst: MoveCursor(bar); break;
    case kBarAddAll: AddAll(); break;
    case kBarZoomIn: CountAction(CHelpSystem::kSShowZoomIn); break;
    case kBarZoomOut: CountAction(CHelpSystem::kSShowZoomOut); break;
    case kBarUnranked:
    case kBarOneStar:
    case kBarTwoStars:
    case kBarThreeStars:
    case kBarBlueRibbon: RankFilter(bar); break;
    case kBarPictures:
    case kBarVideos:
    case kBarSlideShows: KindFilter(bar); break;
    case kBarPaint: TogglePaint(); break;
    case kBarClearSelection: ClearSelection(); break;
    case kBarSelectAll: SelectEverything(); break;
    case kBarSearch: Search(); break;
    case kBarIconSize: ToggleIconSize(); break;
    case kBarHelp:
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
        break;
    case kBarMinimise: showMinimized(); break;
    default: break;
    }
}

void CSShowDlg::CountAction(int counter)
{
    if (g_helpSystem)
        g_helpSystem->CountAction(CHelpSystem::Action(counter));
}

CAssetBase* CSShowDlg::CurrentWorkItem() const
{
    return WorkAreaHasItems() ? m_workArea->GetAt(m_workArea->insertionCursor) : nullptr;
}

void CSShowDlg::RedrawWorkArea()
{
    if (!m_workArea)
        return;
    m_workArea->owner = this;
    m_workArea->Layout();
    m_workArea->Draw();
}

// --- Playing and the other screens ---

void CSShowDlg::Preview()
{
    if (!WorkAreaHasItems())
        return;
    CountAction(CHelpSystem::kSShowPreview);
    shell::playSound(constants::kSoundModeSwitch, false);
    uint32_t loop = 0;
    if (!g_dirTree || !g_dirTree->ReadRegDword(loop, constants::kRegLoopInPreview))
        loop = 0;
    const std::string music = m_workArea->GetBucket()->GetAudioFile();
    if (!music.empty() && MediaOpen(music))
        MediaRun();
    m_workArea->PlayModal(this, loop != 0);
    MediaClose();
    RepaintNow();
}

void CSShowDlg::RunOptions()
{
    shell::playSound(constants::kSoundModeSwitch, false);
    {
        // A clean, an import or unprocessing in the options is announced when the dialog
        // closes; the screen hears it (CollectionChanged).
        COptionsDlg options(this);
        options.exec();
    }
    if (g_helpSystem && g_helpDuration != m_helpInterval) {
        m_helpInterval = g_helpDuration;
        timers().set(kHelpTimer, m_helpInterval);
    }
}

void CSShowDlg::CollectionChanged()
{
    if (!m_boxesCreated)
        return;
    // The show keeps no item whose file has gone.
    bool reloaded = false;
    if (WorkAreaHasItems()) {
        CAssetBucketDB& list = *m_workArea->GetBucket();
        const int before = list.GetCount();
        list.DropMissingFiles();
        if (list.GetCount() != before) {
            m_workArea->Reload(this);
            m_workArea->insertionCursor = std::clamp(m_workArea->insertionCursor, 0, std::max(list.GetCount() - 1, 0));
            RedrawWorkArea();
            reloaded = true;
        }
    }
    // What the icon strip and the picker offer comes from the collection as it is now.
    ReplaceIconStripAndPicker();
    UpdateStatus();
    // The loading's progress stood over the icon strip.
    if (reloaded)
        DrawScreen();
}

void CSShowDlg::RunSaveAndShare()
{
    if (!WorkAreaHasItems())
        return;
    shell::playSound(constants::kSoundModeSwitch, false);
    if (const auto& open = shell::screenOpeners().saveAndShare)
        open(m_workArea.get(), this);
}

void CSShowDlg::RunPrint()
{
    if (!WorkAreaHasItems())
        return;
    if (const auto& open = shell::screenOpeners().printDialog)
        open(shell::PrintRequest{m_workArea.get(), this});
}

void CSShowDlg::RunMosaic()
{
    if (!WorkAreaHasItems())
        return;
    CAssetBase* current = CurrentWorkItem();
    if (current && !isPicture(current)) {
        platform::messageBox(this, kNoVideoMosaic, constants::kTitleMain);
        return;
    }
    // The mosaic screen hides the pointer while it runs and shows it again when it ends, so
    // nothing here changes the pointer's count.
    if (!g_mainDB || g_mainDB->GetCount() == 0 || !current)
        return;
    CEffectDlg mosaic(this);
    mosaic.SetTargetPicture(current);
    mosaic.exec();
}

void CSShowDlg::RunTileGame()
{
    CAssetBase* current = CurrentWorkItem();
    if (!isPicture(current)) {
        // The game needs a picture under the work area's cursor: say so rather than nothing.
        platform::messageBox(this, kNoTileGamePicture, constants::kTitleMain);
        return;
    }
    CTileGameDlg game(this, CTileGameDlg::Variant::Main);
    game.SetPictureItem(current);
    game.SetPicture(true, false, nullptr);
    game.exec();
}

void CSShowDlg::RunGallery()
{
    // The display mode never changes here, so there is none to put back around the gallery.
    const platform::WaitCursor wait(this);
    if (!g_mainDB || g_mainDB->GetCount() == 0)
        return;
    std::string folder;
    std::string show;
    if (WorkAreaHasItems()) {
        folder = platform::WorkFolders::newUnpackFolder();
        if (!folder.empty()) {
            show = folder + "/" + kGalleryShowName;
            if (!m_workArea->GetBucket()->SavePackage(kGallerySide, kGallerySide, show))
                show.clear();
        }
    }
    if (!show.empty()) {
        LaunchGallery(show);
    } else {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogRequest::Mode::OpenOne;
        request.filter = kGalleryFilter;
        if (g_dirTree)
            request.startFolder = g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kSlideshowFolder);
        const platform::FileDialogResult chosen = platform::Services::filePicker().run(this, request);
        if (chosen.accepted && !chosen.files.empty())
            LaunchGallery(chosen.files.front());
    }
    // Only the folder made for the gallery's show goes.
    if (!folder.empty())
        platform::removeTree(folder);
}

void CSShowDlg::LaunchGallery(const std::string& path)
{
    const std::string executable = CTavinDlg::GalleryExecutable();
    if (platform::Services::processLaunch().runAndWait(executable, CTavinDlg::GalleryArguments(path)) == -1)
        CLogger::Note("The gallery could not be started: " + executable);
    RepaintNow();
}

void CSShowDlg::RunSettings()
{
    {
        CSShowSettingsDlg settings(m_workArea.get(), this);
        settings.exec();
    }
    RebuildPicker();
    UpdateStatus();
}

// --- The editors ---

void CSShowDlg::EditCurrent()
{
    CAssetBase* current = CurrentWorkItem();
    if (isPicture(current))
        EditPicture();
    else if (isVideo(current))
        EditVideo();
}

void CSShowDlg::EditPicture()
{
    const auto& open = shell::screenOpeners().imageEditor;
    CAssetBase* current = CurrentWorkItem();
    if (!open || !current)
        return;
    ResetElementStates();
    const int position = m_workArea->insertionCursor;
    std::unique_ptr<CAssetBase> edited = CAssetBase::CopyByKind(*current);
    if (!edited)
        return;
    // Only an item of the collection can be edited for the show alone; any other item is the
    // show's own already, and the collection never takes it in from here.
    const bool inCollection = g_mainDB && g_mainDB->FindByGuid(edited->guid) >= 0;
    const shell::EditResult result = open(shell::EditRequest{edited.get(), this, inCollection});
    if (result.result != 1)
        return;

    CAssetBucketDB* list = m_workArea->GetBucket();
    // The edited copy lets go of its pictures without freeing them for the items that share
    // them; its place in the show gets a display image of its own below.
    edited->fullImage() = Img32();
    edited->displayImage = Img32();
    if (result.copyOnly) {
        // A separate item of the show only: the collection keeps its own.
        edited->guid = AssetGuid::create();
    } else if (inCollection) {
        CAssetBucketDB stored;
        stored.AddCopy(*edited, list->GetDbIndex(position), nullptr);
        g_mainDB->StoreProcessedFromAssetBucket(stored, false);
        CMainAssetDB::PurgeAndSave();
        if (const int index = g_mainDB->FindByGuid(edited->guid); index >= 0)
            ReplaceInIconStrip(*g_mainDB->GetAt(index), index);
    }
    m_currentTopic = edited->topic;
    if (m_manager)
        m_manager->topicText = edited->topic;

    // The edited item takes the old one's place.
    const int dbIndex = result.copyOnly || !inCollection ? -1 : g_mainDB->FindByGuid(edited->guid);
    list->RemoveAt(position);
    if (edited->rank != kRankThrowAway) {
        const int landed = position < list->GetCount() ? (list->InsertCopyAt(position, *edited, dbIndex, nullptr))
                                                       : list->AddCopy(*edited, dbIndex, nullptr);
        if (landed >= 0)
            list->LoadDisplayImage(landed);
    }
    m_workArea->insertionCursor = std::clamp(position, 0, std::max(list->GetCount() - 1, 0));
    RedrawWorkArea();
    if (m_iconStrip)
        m_iconStrip->Redraw();
}

void CSShowDlg::EditVideo()
{
    const auto& open = shell::screenOpeners().videoEditor;
    CAssetBase* current = CurrentWorkItem();
    if (!open || !current)
        return;
    ResetElementStates();
    const shell::EditResult result = open(shell::EditRequest{current, this, true});
    if (result.result != 1)
        return;
    if (!result.copyOnly && g_mainDB) {
        // The show's items go back to the collection; items only the show holds (edited for
        // it alone) would be second records of the collection's files, and stay out.
        CAssetBucketDB* list = m_workArea->GetBucket();
        CAssetBucketDB known;
        for (int i = 0; i < list->GetCount(); ++i) {
            if (g_mainDB->FindByGuid(list->GetAt(i)->guid) >= 0)
                known.AddCopy(*list->GetAt(i), list->GetDbIndex(i), nullptr);
        }
        g_mainDB->StoreProcessedFromAssetBucket(known, false);
        CMainAssetDB::PurgeAndSave();
        list->ResolveIcons();
        for (int i = 0; i < list->GetCount(); ++i) {
            if (const int index = g_mainDB->FindByGuid(list->GetAt(i)->guid); index >= 0)
                ReplaceInIconStrip(*g_mainDB->GetAt(index), index);
        }
    }
    RedrawWorkArea();
    if (m_iconStrip)
        m_iconStrip->Redraw();
}

void CSShowDlg::ReplaceInIconStrip(const CAssetBase& item, int dbIndex)
{
    if (!m_iconStrip)
        return;
    CGizmoBucketDB* strip = m_iconStrip->GetList();
    const int at = strip ? strip->FindByGuid(item.guid) : -1;
    if (at < 0)
        return;
    strip->InsertCopyAtWithIcon(at, item, dbIndex, nullptr);
    strip->RemoveAt(at + 1);
}

// --- The work area ---

void CSShowDlg::NewShow()
{
    CountAction(CHelpSystem::kSShowCreateNew);
    if (!m_workArea)
        return;
    m_workArea->ClearBucket();
    m_workArea->GetBucket()->SetName({});
    RedrawWorkArea();
    UpdateStatus();
}

void CSShowDlg::DeleteCurrent()
{
    if (!m_workArea)
        return;
    CountAction(CHelpSystem::kSShowDelete);
    m_workArea->DeleteAtCursor();
    RedrawWorkArea();
    UpdateStatus();
}

void CSShowDlg::MoveCurrent(bool right)
{
    if (!WorkAreaHasItems())
        return;
    CountAction(right ? CHelpSystem::kSShowMoveRight : CHelpSystem::kSShowMoveLeft);
    shell::playSound(right ? constants::kSoundMoveRight : constants::kSoundMoveLeft, false);
    if (right) {
        m_workArea->MoveCurrentRight();
        m_workArea->CursorNext();
    } else {
        m_workArea->MoveCurrentLeft();
        m_workArea->CursorPrev();
    }
    RedrawWorkArea();
}

void CSShowDlg::MoveCursor(int bar)
{
    if (!m_workArea)
        return;
    switch (bar) {
    case kBarCursorNext: m_workArea->CursorNext(); break;
    case kBarCursorPrevious: m_workArea->CursorPrev(); break;
    case kBarCursorLast: m_workArea->CursorLast(); break;
    default: m_workArea->CursorFirst(); break;
    }
    RedrawWorkArea();
}

void CSShowDlg::InsertAfterCurrent(const CAssetBase& item, int dbIndex)
{
    // An item whose file has gone would be a slide without a picture.
    if (!platform::pathExists(item.path))
        return;
    CAssetBucketDB* list = m_workArea->GetBucket();
    const int count = list->GetCount();
    const int at = count == 0 ? 0 : std::clamp(m_workArea->insertionCursor + 1, 0, count);
    const int landed = at < count ? list->InsertCopyAt(at, item, dbIndex, nullptr) : list->AddCopy(item, dbIndex, nullptr);
    if (landed < 0)
        return;
    if (!list->GetAt(landed)->displayImage.hasPixels())
        list->LoadDisplayImage(landed);
    m_workArea->insertionCursor = landed;
    m_workArea->Layout();
}

void CSShowDlg::AddAll()
{
    if (!m_workArea || !m_iconStrip)
        return;
    const CGizmoBucketDB* strip = m_iconStrip->GetList();
    for (int i = 0; strip && i < strip->GetCount(); ++i) {
        const CAssetBase* item = strip->GetAt(i);
        if (item && item->GetType() != CAssetBase::kTypeSlideShow)
            InsertAfterCurrent(*item, strip->GetDbIndex(i));
    }
    RedrawWorkArea();
    UpdateStatus();
}

// --- The picker's filters ---

void CSShowDlg::SetBarOn(int index)
{
    if (CUIBar* bar = Bar(index)) {
        bar->toggleState = true;
        bar->redraw = true;
    }
}

void CSShowDlg::SetFilterBarsOn()
{
    for (const RankBar& rank : kRankBars)
        SetBarOn(rank.bar);
    for (const int bar : kKindBars)
        SetBarOn(bar);
}

void CSShowDlg::AllFiltersOn()
{
    SetFilterBarsOn();
    UpdateInfoBox();
    if (!m_picker)
        return;
    for (const RankBar& rank : kRankBars)
        m_picker->SetFilterBit(rank.bit, true);
    m_picker->SetKinds(true, true, true);
}

void CSShowDlg::RankFilter(int bar)
{
    const RankBar* rank = std::find_if(std::begin(kRankBars), std::end(kRankBars),
                                       [bar](const RankBar& r) { return r.bar == bar; });
    if (rank == std::end(kRankBars))
        return;
    CountAction(rank->counter);
    if (!m_picker)
        return;
    if (m_picker->PaintMode()) {
        SetBarOn(bar);
        UpdateInfoBox();
        return;
    }
    m_picker->ToggleRank(rank->bit);
}

void CSShowDlg::KindFilter(int bar)
{
    if (!m_picker)
        return;
    if (m_picker->PaintMode()) {
        SetBarOn(bar);
        UpdateInfoBox();
        return;
    }
    if (bar == kBarPictures)
        m_picker->TogglePictures();
    else if (bar == kBarVideos)
        m_picker->ToggleVideos();
    else
        m_picker->ToggleSlideShows();
    if (m_iconStrip) {
        m_iconStrip->scrollOffset = 0;
        m_iconStrip->Redraw();
    }
}

void CSShowDlg::TogglePaint()
{
    CountAction(CHelpSystem::kSShowPaint);
    if (!m_picker)
        return;
    m_picker->ToggleRipple();
    if (m_picker->PaintMode()) {
        m_savedRankMask = m_picker->RankMask();
        m_savedKinds[0] = m_picker->Pictures();
        m_savedKinds[1] = m_picker->Videos();
        m_savedKinds[2] = m_picker->SlideShows();
        SetFilterBarsOn();
        UpdateInfoBox();
        PaintPick();
    } else {
        for (const RankBar& rank : kRankBars) {
            if (CUIBar* b = Bar(rank.bar)) {
                b->toggleState = (m_savedRankMask & rank.bit) != 0;
                b->redraw = true;
            }
        }
        const bool kinds[3] = {m_savedKinds[0], m_savedKinds[1], m_savedKinds[2]};
        for (int i = 0; i < 3; ++i) {
            if (CUIBar* b = Bar(kKindBars[i])) {
                b->toggleState = kinds[i];
                b->redraw = true;
            }
        }
        UpdateInfoBox();
        m_picker->SetTextFilter({});
    }
}

void CSShowDlg::PaintPick()
{
    if (!m_picker)
        return;
    const CAssetBase* last = WorkAreaHasItems() ? m_workArea->GetAt(m_workArea->GetCount() - 1) : nullptr;
    if (const auto* picture = dynamic_cast<const CAssetImage*>(last))
        m_picker->PickNearest(picture->date, uint32_t(picture->averageColour));
    else
        m_picker->PickRandom();
}

void CSShowDlg::ClearSelection()
{
    AllFiltersOn();
    if (!m_picker)
        return;
    if (m_iconStrip)
        m_iconStrip->scrollOffset = 0;
    m_picker->ClearTopics();
    if (m_picker->PaintMode())
        m_picker->PickRandom();
}

void CSShowDlg::SelectEverything()
{
    AllFiltersOn();
    if (!m_picker)
        return;
    if (!m_picker->PaintMode()) {
        if (m_iconStrip)
            m_iconStrip->scrollOffset = 0;
        m_picker->SelectAllTopics();
    }
}

void CSShowDlg::Search()
{
    if (m_picker)
        if (CUIBar* search = Bar(kBarSearchText))
            m_picker->SetTextFilter(search->text);
}

void CSShowDlg::ToggleIconSize()
{
    if (!m_iconStrip)
        return;
    const bool full = !m_iconStrip->FullSize();
    m_iconStrip->SetZoom(full);
    m_iconStrip->Redraw();
    if (g_dirTree)
        g_dirTree->WriteRegDword(constants::kRegAuthorFullSizeThumbs, full ? 1 : 0);
}

// --- Boxes made anew ---

void CSShowDlg::RebuildPicker()
{
    const bool painting = m_picker && m_picker->PaintMode();
    const std::vector<std::string> chosen = m_picker ? m_picker->SelectedTopics() : std::vector<std::string>();
    m_picker.reset();
    CreatePicker(&chosen);
    m_picker->Draw();
    CarryPickerState(painting, false);
}

void CSShowDlg::ReplaceIconStripAndPicker()
{
    // The picker points at the strip: it goes first, and comes back after it.
    const bool painting = m_picker && m_picker->PaintMode();
    const std::vector<std::string> chosen = m_picker ? m_picker->SelectedTopics() : std::vector<std::string>();
    m_picker.reset();
    if (m_iconStrip)
        m_iconStrip->Release();
    m_iconStrip.reset();
    CreateIconStrip();
    CreatePicker(&chosen);
    CarryPickerState(painting, true);
}

void CSShowDlg::CarryPickerState(bool painting, bool pickAgain)
{
    if (!m_picker || !m_iconStrip)
        return;
    // A new picker starts with every filter on, in chart mode. The bars show the user's
    // filters, except in paint mode: there every bar is on, bar 39 is lit and the filters wait
    // in the saved state until painting ends.
    uint32_t mask = 0;
    bool kinds[3] = {};
    if (painting) {
        mask = m_savedRankMask;
        std::copy(std::begin(m_savedKinds), std::end(m_savedKinds), kinds);
    } else {
        for (const RankBar& rank : kRankBars) {
            const CUIBar* bar = Bar(rank.bar);
            mask |= bar && bar->toggleState ? rank.bit : 0;
        }
        for (int i = 0; i < 3; ++i) {
            const CUIBar* bar = Bar(kKindBars[i]);
            kinds[i] = bar && bar->toggleState;
        }
    }
    for (const RankBar& rank : kRankBars)
        m_picker->SetFilterBit(rank.bit, (mask & rank.bit) != 0);
    // kKindBars and the saved switches run pictures, videos, slide shows.
    m_picker->SetKinds(kinds[0], kinds[2], kinds[1]);
    if (!painting) {
        m_picker->RebuildIconStrip();
        return;
    }
    // Still painting: the ripple and the scattered strip, with its picks (new ones for a strip
    // made anew).
    m_picker->ToggleRipple();
    if (pickAgain)
        PaintPick();
}

// --- A picked icon ---

void CSShowDlg::OnIconPicked(int index, platform::Point point)
{
    shell::playSound(constants::kSoundIconStripClick, true);
    const CGizmoBucketDB* strip = m_iconStrip ? m_iconStrip->GetList() : nullptr;
    const CAssetBase* picked = strip ? strip->GetAt(index) : nullptr;
    if (picked && m_workArea) {
        if (picked->GetType() == CAssetBase::kTypeSlideShow) {
            // The strip may be made anew under the load: work on a copy of the picked show.
            const std::unique_ptr<CAssetBase> show = CAssetBase::CopyByKind(*picked);
            LoadPickedShow(*show);
        } else {
            InsertAfterCurrent(*picked, strip->GetDbIndex(index));
            RedrawWorkArea();
            UpdateStatus();
        }
    }
    if (m_iconStrip) {
        m_iconStrip->pressedIndex = -1;
        m_iconStrip->RedrawItem(-1, true);
        m_iconStrip->OnMouseMove(0, point);
    }
}

void CSShowDlg::LoadPickedShow(const CAssetBase& show)
{
    CAssetBucketDB& list = *m_workArea->GetBucket();
    const int32_t version = showfiles::readVersion(show.path);
    if (version >= 0 && !CBucketDisplay::IsPackagedShow(version)) {
        list.LoadSlideShowList(show.path);
    } else if (version >= 0) {
        if (!PackageHasUnknownItems(show.path)) {
            list.LoadPackage(show.path);
        } else {
            CDlgAddSShowToDB question;
            if (question.exec() == CDlgAddSShowToDB::kResultOk)
                AddPackageToCollection(show);
        }
    }
    list.DropMissingFiles();
    m_workArea->Reload(this);
    // Item 0 becomes current: the strip's and the insertion cursor's, which the markers frame.
    m_workArea->currentIndex = list.GetCount() > 0 ? 0 : -1;
    m_workArea->insertionCursor = 0;
    m_workArea->Layout();
    // The whole screen: the loading's progress stood over the icon strip.
    DrawScreen();
}

void CSShowDlg::AddPackageToCollection(const CAssetBase& show)
{
    CAssetBucketDB& list = *m_workArea->GetBucket();
    const int before = list.GetCount();
    if (!list.LoadPackage(show.path))
        return;
    const std::string topic = g_dirTree ? safenames::topicFromShowFileName(show.path, g_dirTree->specialFolders)
                                        : std::string(constants::kNoTopic);
    // The show's new items join the collection under its name and rank, filed into its
    // folders. Only they are stored: the collection's own items keep their topic, rank and
    // place, and no other item of the show is filed (that would move a collection file that a
    // show-only copy points at).
    CAssetBucketDB added;
    std::vector<int> positions;
    for (int i = before; i < list.GetCount(); ++i) {
        CAssetBase* item = list.GetAt(i);
        if (g_mainDB && g_mainDB->FindByGuid(item->guid) >= 0)
            continue;
        item->rank = show.rank;
        item->topic = topic;
        added.AddCopy(*item, -1, nullptr);
        positions.push_back(i);
    }
    if (!g_mainDB)
        return;
    g_mainDB->StoreProcessedFromAssetBucket(added, true);
    for (size_t k = 0; k < positions.size(); ++k) {
        CAssetBase& filed = *added.GetAt(int(k));
        list.GetAt(positions[k])->path = filed.path;
        list.GetAt(positions[k])->managedFile = filed.managedFile;
    }
    CMainAssetDB::PurgeAndSave();
    list.ResolveIcons();
    ReplaceIconStripAndPicker();
}
