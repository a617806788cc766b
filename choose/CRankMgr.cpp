// The CHOOSE screen's input manager: the input record, the key commands, the two moves with
// their animations, the topic carried from item to item, and full-screen viewing.

#include "choose/CRankMgr.h"

#include <string>

#include "choose/CRankDlg.h"
#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "imaging/BoxResample.h"
#include "imaging/Constants.h"
#include "platform/VirtualKeys.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CUIAnim.h"
#include "shell/CUIBar.h"
#include "shell/Wallpaper.h"

using platform::Point;
using platform::Rect;
namespace vk = platform::vk;

namespace {

// The two animations' directions: a colour reveal moves the old content out downwards, a
// picture slides in from the top.
constexpr int kRevealDirection = 3;
constexpr int kSlideDirection = 1;

// Arrow keys are kept out of lastCharKey in OnKeyUp, so only character keys are recorded there and
// can reach the rank check for '1' to '4'.
bool isArrow(int key) { return key == vk::kLeft || key == vk::kRight || key == vk::kUp || key == vk::kDown; }

// An empty topic and the kNoTopic marker both count as no topic; CarryTopic uses this to decide
// whether the item or the screen supplies the topic.
bool hasTopic(const std::string& topic) { return !topic.empty() && topic != constants::kNoTopic; }

void note(const std::string& text)
{
    if (g_logger)
        g_logger->Log(CLogger::kNote, text);
}

// The strip cell size a strip renders its items at.
void cellSize(const CBucketDisplay& strip, int& width, int& height)
{
    width = strip.GetBucket()->displayWidth;
    height = strip.GetBucket()->displayHeight;
}

}  // namespace

namespace choose {

// Gives the item a display image of exactly width by height. An image already that size is kept.
// The part FitRect picks in a larger image is box-resampled into the cell. Anything else makes the
// item render from its file. Example: if FitRect gives 1600x1200 for the current image and 160x120
// for the cell, that piece is resampled. If it gave 100x75, that is smaller than 160x120, so
// PrepareDisplay renders instead.
void fitDisplayImage(CAssetBase& item, int width, int height)
{
    // A zero or negative size leaves the item untouched.
    if (width <= 0 || height <= 0)
        return;
    const Img32& current = item.displayImage;
    // The image is already the cell size, so repeated moves into the same strip do no work.
    if (current.hasPixels() && current.width() == width && current.height() == height)
        return;
    // An item with no pixels gets an empty source rectangle, which falls through to PrepareDisplay
    // below.
    const Rect from = current.hasPixels() ? item.FitRect(current.width(), current.height()) : Rect{};
    const Rect to = item.FitRect(width, height);
    // Only a larger picture gives a cell its pixels; anything else renders from the file.
    if (from.isEmpty() || to.isEmpty() || from.width() < to.width() || from.height() < to.height()) {
        item.PrepareDisplay(width, height);
        return;
    }
    Img32 piece;
    Img32 cell;
    // If either buffer cannot be created, the piece is released and the item renders from its file
    // as for a small image.
    if (!piece.Create(from.width(), from.height()) || !cell.Create(width, height)) {
        piece.Free();
        item.PrepareDisplay(width, height);
        return;
    }
    // The fitted region is copied out on its own, so the resampler reads only that region and
    // scales it into the destination rectangle of the cell.
    Img32::CopyRows(current, from.left, from.top, piece, 0, 0, from.width(), from.height());
    imaging::resampleBoxes(piece, cell, to);
    piece.Free();
    item.SetDisplayImage(std::move(cell));
}

}  // namespace choose

CRankMgr::~CRankMgr()
{
    // The animations draw into the screen's window; they go with the manager.
    if (sourceAnimation != -1)
        CUIAnimList::Stop(sourceAnimation);
    if (destAnimation != -1)
        CUIAnimList::Stop(destAnimation);
}

// The manager keeps these as plain pointers; the dialog holds the boxes themselves.
void CRankMgr::SetBoxes(CBucketDisplay* source, CBucketDisplay* show, CBucketDisplay* dest)
{
    m_source = source;
    m_show = show;
    m_dest = dest;
}

// ProcessInput does nothing until the input record and all three boxes are set.
bool CRankMgr::Ready() const { return m_input && m_source && m_show && m_dest; }

void CRankMgr::PlaySound(const char* name) const
{
    if (g_dirTree)
        g_dirTree->PlaySoundFile(name, false);
}

// --- Recording ---------------------------------------------------------------------------------

void CRankMgr::OnMouseMove(unsigned buttonFlags, Point point)
{
    if (m_input) {
        m_input->currentPoint = point;
        m_input->leftHeld = (buttonFlags & CUIBar::kLeftButton) ? 1 : 0;
        m_input->rightHeld = (buttonFlags & platform::kMouseRight) ? 1 : 0;
        m_input->middleHeld = (buttonFlags & platform::kMouseMiddle) ? 1 : 0;
    }
    // For the mouse, the record is processed before the boxes see the event; OnKeyDown does the
    // reverse.
    ProcessInput();
    for (CBucketDisplay* box : {m_source, m_show, m_dest}) {
        if (box)
            box->OnMouseMove(buttonFlags, point);
    }
}

void CRankMgr::OnLButtonDown(unsigned buttonFlags, Point point)
{
    if (m_input) {
        m_input->leftHeld = 1;
        m_input->currentPoint = point;
        // A press sets both the current and press points and clears leftReleased, so an earlier
        // release is not acted on again.
        m_input->pressPoint = point;
        m_input->leftReleased = 0;
    }
    ProcessInput();
    for (CBucketDisplay* box : {m_source, m_show, m_dest}) {
        if (box)
            box->OnLButtonDown(buttonFlags, point);
    }
}

void CRankMgr::OnLButtonUp(Point point)
{
    if (m_input) {
        m_input->leftHeld = 0;
        m_input->currentPoint = point;
        m_input->releasePoint = point;
        m_input->leftReleased = 1;
    }
    ProcessInput();
    // After a release, only boxes that do not contain the release point are redrawn.
    for (CBucketDisplay* box : {m_source, m_show, m_dest}) {
        if (box && !box->area.contains(point))
            box->Draw();
    }
}

void CRankMgr::OnKeyDown(int virtualKey)
{
    if (m_input) {
        switch (virtualKey) {
        // Pressing Return, Escape or Space clears its released flag, so the flag is set again only
        // by the matching release in OnKeyUp.
        case vk::kReturn: m_input->enterReleased = 0; break;
        case vk::kEscape: m_input->escReleased = 0; break;
        case vk::kSpace: m_input->spaceReleased = 0; break;
        case vk::kLeft: m_input->leftArrowHeld = 1; break;
        case vk::kRight: m_input->rightArrowHeld = 1; break;
        case vk::kUp: m_input->upHeld = 1; break;
        case vk::kDown: m_input->downHeld = 1; break;
        default: break;
        }
    }
    // Here the boxes receive the key before ProcessInput acts on the record.
    for (CBucketDisplay* box : {m_source, m_show, m_dest}) {
        if (box)
            box->OnKeyDown(virtualKey);
    }
    ProcessInput();
}

void CRankMgr::OnKeyUp(int virtualKey)
{
    if (g_logger)
        g_logger->Log(CLogger::kKeyUp, std::to_string(virtualKey));
    if (m_input) {
        switch (virtualKey) {
        case vk::kReturn: m_input->enterReleased = 1; break;
        case vk::kEscape: m_input->escReleased = 1; break;
        case vk::kSpace: m_input->spaceReleased = 1; break;
        // Each arrow release clears its held flag and raises its released flag, which ProcessInput
        // then consumes.
        case vk::kLeft: m_input->leftArrowHeld = 0, m_input->leftArrowReleased = 1; break;
        case vk::kRight: m_input->rightArrowHeld = 0, m_input->rightArrowReleased = 1; break;
        case vk::kUp: m_input->upHeld = 0, m_input->upReleased = 1; break;
        case vk::kDown: m_input->downHeld = 0, m_input->downReleased = 1; break;
        default: break;
        }
        // Every other key becomes lastCharKey, which is how '1' to '4' reach ranking. lastKey
        // records every release so that takeKey can match it.
        if (virtualKey != vk::kReturn && virtualKey != vk::kEscape && virtualKey != vk::kSpace && !isArrow(virtualKey))
            m_input->lastCharKey = virtualKey;
        m_input->lastKey = virtualKey;
    }
    ProcessInput();
}

// --- Commands ----------------------------------------------------------------------------------

void CRankMgr::ProcessInput()
{
    if (!Ready())
        return;
    RankInputRecord& in = *m_input;
    // Clears lastKey when it matches, so one key release runs its command once and later
    // ProcessInput calls from mouse moves do not repeat it.
    auto takeKey = [&](int key) {
        if (in.lastKey != key)
            return false;
        in.lastKey = -1;
        return true;
    };

    // Only the first pending condition in this chain is acted on per call; any others wait for a
    // later call.
    if (in.spaceReleased) {
        in.spaceReleased = 0;
        MoveToDestination(true, true);
    } else if (takeKey(vk::kBack)) {
        MoveBack(true);
    } else if (in.middleReleased) {
        in.middleReleased = 0;
    } else if (in.lastCharKey >= '1' && in.lastCharKey <= '4') {
        const int rank = in.lastCharKey - '0';
        in.lastCharKey = -1;
        RankShowItem(rank);
    } else if (in.leftArrowReleased) {
        in.leftArrowReleased = 0;
        TurnShowItem(90);
    } else if (in.rightArrowReleased) {
        in.rightArrowReleased = 0;
        TurnShowItem(-90);
    } else if (takeKey('R')) {
        m_show->RestoreCurrent();
        if (m_screen)
            m_screen->UpdateItemStatus();
    } else if (in.downReleased || in.upReleased) {
        in.downReleased = 0;
        in.upReleased = 0;
    } else if (takeKey('F')) {
        ToggleFullScreen();
    } else if (takeKey('W')) {
        if (CAssetBase* item = m_show->GetCurrentItem())
            shell::setWallpaperOrTell(m_screen, *item);
    } else if (takeKey('A')) {
        m_show->ApplyAutoCorrect();
    } else if (takeKey('I')) {
        if (m_screen)
            m_screen->DoAction(CRankDlg::kActionAddFiles);
    } else if (takeKey(vk::kDelete)) {
        // Delete ranks the show item kRankThrowAway instead of removing it. Statistics are
        // refreshed only outside full screen.
        m_show->SetCurrentRank(kRankThrowAway);
        m_show->Draw();
        if (m_screen && !m_show->fullScreen)
            m_screen->UpdateStatistics();
    } else if (takeKey('E')) {
        if (g_dirTree)
            g_dirTree->PlaySoundFile(constants::kSoundEdit, true);
        if (g_helpSystem)
            g_helpSystem->CountAction(CHelpSystem::kSortEdit);
        if (m_screen)
            m_screen->EditCurrentItem();
    } else if (takeKey('T')) {
        if (m_screen)
            m_screen->ActivateTopicBox();
    } else {
        // X is consumed with no action. Any other unhandled lastKey stays set.
        takeKey('X');
    }
}

void CRankMgr::TurnShowItem(int degrees)
{
    m_show->RotateCurrent(degrees);
    if (m_screen)
        m_screen->UpdateItemStatus();
}

void CRankMgr::RankShowItem(int rank)
{
    if (!m_show)
        return;
    if (rank == kRankOneStar && g_helpSystem)
        g_helpSystem->CountAction(CHelpSystem::kSortRankOneStar);
    // The rank goes on the show box's item at index 0.
    if (CAssetBase* item = m_show->GetAt(0))
        item->rank = rank;
    note("rank changed");
    m_show->Draw();
    note("rank changed & drawn");
    if (g_dirTree)
        note(g_dirTree->systemFolder);
    if (!m_show->fullScreen && m_screen)
        m_screen->UpdateStatistics();
}

// --- Moves -------------------------------------------------------------------------------------

void CRankMgr::StopAnimations()
{
    // A still-playing animation is stopped and its box is redrawn, so the box shows its own
    // content again. Each id returns to -1 whether or not it was playing.
    if (sourceAnimation != -1 && CUIAnimList::IsPlaying(sourceAnimation)) {
        CUIAnimList::Stop(sourceAnimation);
        if (m_source)
            m_source->Draw();
    }
    sourceAnimation = -1;
    if (destAnimation != -1 && CUIAnimList::IsPlaying(destAnimation)) {
        CUIAnimList::Stop(destAnimation);
        if (m_dest)
            m_dest->Draw();
    }
    destAnimation = -1;
}

void CRankMgr::StartAnimationTimer()
{
    if (m_screen)
        m_screen->timers().set(kAnimationTimer, 1);
}

void CRankMgr::StartSourceReveal()
{
    sourceAnimation = CUIAnimList::PlayColourReveal(m_screen, kPreviewA, kMoveSeconds, kRevealDirection, kMoveFill,
                                                    nullptr);
    StartAnimationTimer();
}

void CRankMgr::StartDestReveal()
{
    destAnimation = CUIAnimList::PlayColourReveal(m_screen, kPreviewB, kMoveSeconds, kRevealDirection, kMoveFill,
                                                  nullptr);
    StartAnimationTimer();
}

// Paints the box's current item onto a kMoveFill background at its display-image size, then slides
// that picture into the area. The id stays unchanged if there is no item, no pixels or no buffer.
void CRankMgr::StartSlideIn(CBucketDisplay& box, const Rect& area, int& id)
{
    CAssetBase* item = box.GetCurrentItem();
    if (!item || !item->displayImage.hasPixels())
        return;
    Img32 picture;
    if (!picture.Create(item->displayImage.width(), item->displayImage.height()))
        return;
    picture.Fill(kMoveFill);
    // Without a device context the animation still plays, showing only the fill.
    if (platform::DeviceContext* dc = picture.GetDC()) {
        item->BlitDisplayFit(*dc, 0, 0);
        picture.ReleaseDC();
    }
    id = CUIAnimList::PlayImageAnim(m_screen, area, kMoveSeconds, kSlideDirection, picture, nullptr);
    picture.Free();
    StartAnimationTimer();
}

// Clears the id of each animation that has finished and redraws its box. Returns whether either
// animation is still playing.
bool CRankMgr::CheckAnimations()
{
    if (sourceAnimation != -1 && !CUIAnimList::IsPlaying(sourceAnimation)) {
        sourceAnimation = -1;
        if (m_source)
            m_source->Draw();
    }
    if (destAnimation != -1 && !CUIAnimList::IsPlaying(destAnimation)) {
        destAnimation = -1;
        if (m_dest)
            m_dest->Draw();
    }
    return sourceAnimation != -1 || destAnimation != -1;
}

void CRankMgr::IntoShowBox(const CAssetBase& item, bool atFront)
{
    int position = 0;
    // atFront inserts at index 0 only into a non-empty box; otherwise the item is appended.
    // Example: with 2 items and atFront false, position is 2.
    if (atFront && m_show->GetCount() > 0) {
        m_show->InsertAt(item, 0);
    } else {
        m_show->Add(item);
        position = m_show->GetCount() - 1;
    }
    // The show box shows the item at its own size: the strip's cell is far too small.
    m_show->GetBucket()->LoadDisplayImage(position);
}

// New strip items always go in at index 0. fitDisplayImage then shrinks the show-box-sized image
// to the strip's cell rather than rendering it again.
void CRankMgr::IntoStrip(CBucketDisplay& strip, const CAssetBase& item)
{
    strip.InsertAt(item, 0);
    int width = 0;
    int height = 0;
    cellSize(strip, width, height);
    if (CAssetBase* copy = strip.GetAt(0))
        choose::fitDisplayImage(*copy, width, height);
}

// Moves the show box's current item to the front of the destination strip, then pulls the source's
// current item into the show box and carries the topic onto it. The source reveal starts while
// that source item is still present. The destination slide starts once its new item is in place.
void CRankMgr::MoveToDestination(bool animate, bool sound)
{
    StopAnimations();
    if (g_helpSystem)
        g_helpSystem->CountAction(CHelpSystem::kSortMoveAssetForward);
    // Counts are taken before anything moves; destBefore later tells whether the destination
    // actually gained an item.
    const int showCount = m_show ? m_show->GetCount() : 0;
    const int sourceCount = m_source ? m_source->GetCount() : 0;
    const int destBefore = m_dest ? m_dest->GetCount() : 0;

    // An empty source plays kSoundNothingLeft, yet a show item is still moved on below.
    if (sound) {
        if (sourceCount == 0)
            PlaySound(constants::kSoundNothingLeft);
        else if (showCount > 0 && m_dest)
            PlaySound(constants::kSoundMoved);
    }
    if (m_dest && m_show) {
        if (const CAssetBase* item = m_show->GetCurrentItem()) {
            IntoStrip(*m_dest, *item);
            // The item points into the show box, so it is copied into the strip before RemoveAt.
            m_show->RemoveAt(m_show->currentIndex);
        }
    }
    if (animate && m_show && !m_show->fullScreen) {
        if (m_source && m_source->GetCurrentItem())
            StartSourceReveal();
        // The slide-in plays only when the destination's count changed.
        if (m_dest && m_dest->GetCurrentItem() && m_dest->GetCount() != destBefore)
            StartSlideIn(*m_dest, kPreviewB, destAnimation);
    }
    if (m_show && m_source) {
        // With the source empty, nothing enters the show box, which may be left empty.
        if (const CAssetBase* next = m_source->GetCurrentItem()) {
            IntoShowBox(*next, false);
            m_source->RemoveAt(m_source->currentIndex);
        }
    }
    // Going forward, a show item without a topic takes the screen's topic only when the screen has
    // one; otherwise both become kNoTopic.
    CarryTopic(true);
    // Without animation the show box is not redrawn here; LoadContent draws the whole screen after
    // its unanimated call.
    if (animate && m_show)
        m_show->Draw();
    if (m_screen)
        m_screen->UpdateItemStatus();
}

void CRankMgr::MoveBack(bool animate)
{
    StopAnimations();
    if (g_helpSystem)
        g_helpSystem->CountAction(CHelpSystem::kSortMoveAssetBackward);
    const int sourceBefore = m_source ? m_source->GetCount() : 0;
    const int destBefore = m_dest ? m_dest->GetCount() : 0;

    if (m_show && m_show->GetCount() > 0) {
        if (const CAssetBase* item = m_show->GetCurrentItem()) {
            if (m_source)
                IntoStrip(*m_source, *item);
            m_show->RemoveAt(m_show->currentIndex);
        }
    }
    // destBefore is read before the show item moved, so nothing comes back from a destination that
    // was empty.
    if (m_dest && m_show && destBefore > 0) {
        if (const CAssetBase* judged = m_dest->GetCurrentItem()) {
            IntoShowBox(*judged, true);
            m_dest->RemoveAt(m_dest->currentIndex);
            // With forward false, the screen's topic is given to a returning item that lacks one,
            // even when that topic is kNoTopic.
            CarryTopic(false);
        }
    }
    if (animate && m_show) {
        // Full screen skips both animations, but the show box is still redrawn.
        if (!m_show->fullScreen) {
            if (m_source && m_source->GetCurrentItem() && m_source->GetCount() != sourceBefore)
                StartSlideIn(*m_source, kPreviewA, sourceAnimation);
            // The destination reveal plays whenever the destination lost an item, even if it is
            // now empty.
            if (m_dest && m_dest->GetCount() != destBefore)
                StartDestReveal();
        }
        m_show->Draw();
    }
    if (m_screen)
        m_screen->UpdateItemStatus();
}

// Keeps the screen's current topic and the show item's topic in step, and copies the result into
// the manager's topic. Example: an item tagged beach sets the screen to beach and selects it. An
// untagged item moved forward while the screen says beach receives beach.
void CRankMgr::CarryTopic(bool forward)
{
    if (!m_screen)
        return;
    std::string& screenTopic = m_screen->currentTopic;
    // An empty screen topic is normalised to kNoTopic before any comparison.
    if (screenTopic.empty())
        screenTopic = constants::kNoTopic;
    CAssetBase* item = m_show ? m_show->GetCurrentItem() : nullptr;
    if (!item)
        return;
    if (hasTopic(item->topic)) {
        screenTopic = item->topic;
        m_screen->SelectTopic(screenTopic);
    } else if (hasTopic(screenTopic) || !forward) {
        m_show->SetCurrentTopic(screenTopic);
    } else {
        item->topic = constants::kNoTopic;
        screenTopic = constants::kNoTopic;
    }
    topic = screenTopic;
}

// --- Full screen -------------------------------------------------------------------------------

void CRankMgr::ToggleFullScreen()
{
    if (!m_screen || !m_show)
        return;
    if (!m_screen->fullScreen) {
        if (g_helpSystem) {
            // Entering full screen stops the tip bar's filmstrip animation and turns tips off.
            // Leaving turns tips back on but does not restart the filmstrip.
            if (CStatusInfoBar* tips = g_helpSystem->FindTipBar(m_screen); tips && tips->filmstripId != -1) {
                CUIAnimList::Stop(tips->filmstripId);
                tips->filmstripId = -1;
            }
            g_helpSystem->tipsEnabled = false;
            g_helpSystem->CountAction(CHelpSystem::kSortFullScreen);
        }
        // Move animations are stopped before the view changes.
        StopAnimations();
        m_screen->EnterFullScreenView();
    } else {
        if (g_helpSystem)
            g_helpSystem->tipsEnabled = true;
        m_screen->LeaveFullScreenView();
    }
}
