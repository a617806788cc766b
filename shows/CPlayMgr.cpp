#include "shows/CPlayMgr.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetVideo.h"
#include "collection/CDirTree.h"
#include "imaging/Anim.h"
#include "imaging/Constants.h"
#include "platform/PumpScope.h"
#include "platform/ThreadNotice.h"
#include "platform/VirtualKeys.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"

namespace {

// In the screen saver a transition ends when the pointer moves more than this.
constexpr int kSaverMoveLimit = 4;
// How long a waiting loop rests between two looks at its events.
constexpr auto kWaitNap = std::chrono::milliseconds(2);
constexpr auto kPausedNap = std::chrono::milliseconds(5);

void playStopSound(const CPlayerDlg& player)
{
    if (g_dirTree && !player.inScreenSaver())
        g_dirTree->PlaySoundFile(constants::kSoundShowStopped, false);
}

}  // namespace

CPlayMgr::CPlayMgr(CPlayerDlg& player, KeyStateRec& keys)
    : m_player(player),
      m_keys(keys),
      m_againReady(std::make_unique<platform::ThreadNotice>([this](int generation) { ShowPreparedAgain(generation); }))
{
}

CPlayMgr::~CPlayMgr() { FinishItemWork(); }

void CPlayMgr::Restart()
{
    m_player.RelayoutBars();
    m_player.DrawBars();
    m_player.timers().kill(CPlayerDlg::kSlideClockTimer);
    position = 0;
    if (CBucketDisplay* show = m_player.ShowDisplay())
        displayTimeMs = show->GetBucket()->settings[CAssetBucketDB::kDisplayTime];
    ShowNextSlide();
}

void CPlayMgr::ShowNextSlide()
{
    switch (ShowSlide(false)) {
    case Step::Escaped:
        m_player.nextRequest = m_player.previousRequest = false;
        m_player.CloseLater(platform::SurfaceDialog::kCloseCancelled);
        playStopSound(m_player);
        return;
    case Step::Shown:
        // The slide waits on the slide clock, its time counted from the moment it was shown.
        m_player.displaySeconds = float(displayTimeMs) / 1000.0f;
        if (m_player.inScreenSaver())
            m_player.RememberPointer();
        m_player.timers().set(CPlayerDlg::kSlideClockTimer, 1);
        return;
    case Step::ShowEnded:
        m_player.nextRequest = m_player.previousRequest = false;
        if (loop)
            Restart();
        else if (!m_player.playListMode)
            m_player.CloseLater(platform::SurfaceDialog::kCloseNormal);
        return;
    case Step::Nothing:
        return;
    }
}

CPlayMgr::Step CPlayMgr::ShowSlide(bool blocking)
{
    FinishItemWork();
    CBucketDisplay* show = m_player.ShowDisplay();
    if (!show)
        return Step::Nothing;
    const int count = show->GetCount();
    if (position >= count) {
        if (count == 0)
            return Step::Nothing;  // the window stays until it is closed
        ++position;
        return Step::ShowEnded;
    }
    if (position < 0)
        position = 0;
    bool escapedNow = false;
    CAssetBase* item = show->GetAt(position);
    if (m_player.ScreenDisplay() && item) {
        m_stepping = true;
        // A video comes in at the size it then plays at on the player's stage.
        auto* video = item->GetType() == CAssetBase::kTypeVideo ? static_cast<CAssetVideo*>(item) : nullptr;
        if (video)
            video->SetSlideStage(&m_player);
        escapedNow = RunTransitionLoop(position, blocking);
        if (video)
            video->SetSlideStage(nullptr);
        // A video plays once its slide has come in, unless the user moved on meanwhile.
        const bool skipped = m_player.nextRequest || m_player.previousRequest;
        if (!escapedNow && !skipped && video)
            escapedNow = PlayVideo(*item);
        item->FreeAll();
        m_stepping = false;
    }
    m_onScreen = position;
    ++position;
    if (escapedNow) {
        escaped = true;
        return Step::Escaped;
    }
    // A previous request that stopped the transition or the video moves back once (to the
    // slide before this one), and the wait that follows ends at its first look.
    if (m_player.previousRequest) {
        position -= 2;
        m_player.previousRequest = false;
        m_player.nextRequest = true;
    }
    // The slide's time on screen starts now, whatever comes before the next one.
    m_player.waitStopwatch.Reset();
    if (m_player.onSlideShown)
        m_player.onSlideShown(m_onScreen);
    PrepareAhead(position);
    return Step::Shown;
}

void CPlayMgr::EndWait()
{
    // A previous request made during the wait brings the slide before the one on screen.
    if (m_player.previousRequest)
        position -= 2;
    m_player.nextRequest = m_player.previousRequest = false;
}

bool CPlayMgr::RunTransition(int at) { return RunTransitionLoop(at, false); }

bool CPlayMgr::RunTransitionBlocking(int at) { return RunTransitionLoop(at, true); }

bool CPlayMgr::RunTransitionLoop(int at, bool blocking)
{
    Img32* frame = m_player.FrameBuffer();
    CBucketDisplay* show = m_player.ShowDisplay();
    if (!frame || !frame->hasPixels() || !show)
        return false;
    if (at == 0)
        frame->Fill(0);
    CAssetBase* slide = show->GetAt(at);
    CAnimBase* anim = show->GetItem(at);
    const int w = frame->width();
    const int h = frame->height();
    if (!anim || !anim->Start(frame->pixels(), w, h)) {
        if (slide)
            Cut(*slide);
        return false;
    }
    const bool saver = m_player.inScreenSaver();
    platform::PumpScope scope(saver ? platform::PumpPolicy::EndOnInput : platform::PumpPolicy::NoteEscape,
                              kSaverMoveLimit);
    if (!blocking) {
        // Input that waited before the transition is delivered, not taken for this one.
        scope.pumpOnce();
        scope.clearInput();
    }
    m_player.inTransition = blocking;
    // Pausing holds the departing picture: it is kept to show again while paused.
    Img32 departing;
    if (blocking)
        departing.CopyFromImage(*frame);
    bool result = false;
    bool held = false;
    while (anim->IsRunning()) {
        if (m_player.closeCode() != platform::SurfaceDialog::kCloseNone || m_player.nextRequest ||
            m_player.previousRequest || (blocking && m_player.stopRequest)) {
            anim->Stop();
            break;
        }
        // The idle check may lay the window out anew (the pointer hiding or coming back): it
        // runs before the frame's size is looked at, so that nothing between that look and the
        // step below can change the frame buffer.
        if (blocking && m_player.fullScreen)
            m_player.CheckIdleCursor();
        if (frame->width() != w || frame->height() != h) {
            // The window changed size under the transition and the frame buffer was made anew
            // at its new size: the arriving picture is cut in at that size.
            anim->Stop();
            if (slide)
                Cut(*slide);
            break;
        }
        if (blocking && m_player.pauseRequest) {
            if (!held && departing.hasPixels()) {
                Img32::CopyRows(departing, 0, 0, *frame, 0, 0, w, h);
                m_player.PresentFrameBuffer();
                anim->FreeBuffers();
                held = true;
            }
        } else {
            if (held) {
                // Unpaused: the transition starts over from the departing picture.
                held = false;
                if (!anim->Start(frame->pixels(), w, h))
                    break;
            }
            if (anim->Step(frame->pixels(), w, h) == 0)
                m_player.PresentFrameBuffer();
        }
        // Events may change the window's size: the frame's size is looked at again before the
        // next step.
        scope.pumpOnce();
        if (scope.escapeSeen() || scope.endRequested()) {
            anim->Stop();
            result = true;
            break;
        }
        if (held)
            std::this_thread::sleep_for(kPausedNap);
    }
    anim->FreeBuffers();
    departing.Free();
    m_player.inTransition = false;
    return result;
}

void CPlayMgr::Cut(CAssetBase& slide)
{
    Img32* frame = m_player.FrameBuffer();
    if (!frame || !frame->hasPixels())
        return;
    // A transition of no duration draws the arriving picture as every kind places it.
    std::unique_ptr<CAnimBase> cut = CreateAnim(kAnimFadeIn, &slide);
    if (!cut)
        return;
    cut->SetDuration(0);
    if (cut->Start(frame->pixels(), frame->width(), frame->height())) {
        cut->Step(frame->pixels(), frame->width(), frame->height());
        m_player.PresentFrameBuffer();
    }
    cut->FreeBuffers();
}

bool CPlayMgr::PlayVideo(CAssetBase& item)
{
    Img32* frame = m_player.FrameBuffer();
    if (!frame)
        return false;
    // The video ends in the frame buffer, so the next transition starts from its last picture.
    const bool escapedNow = CAssetVideo::PlayInWindow(m_player, static_cast<CAssetVideo&>(item), *frame) == 1;
    // A full-screen video had the whole screen: the window is drawn round its view again.
    m_player.RedrawWindow();
    return escapedNow;
}

void CPlayMgr::PrepareAhead(int at)
{
    CBucketDisplay* show = m_player.ShowDisplay();
    Img32* frame = m_player.FrameBuffer();
    CAssetBase* next = show ? show->GetAt(at) : nullptr;
    if (!next || !frame || !frame->hasPixels() || next->GetType() != CAssetBase::kTypeImage)
        return;
    const int width = frame->width();
    const int height = frame->height();
    m_aheadPosition = at;
    try {
        m_ahead = std::thread([next, width, height] { next->SlidePicture(width, height); });
    } catch (const std::system_error&) {
        // No thread to be had: the transition makes the picture when it starts.
        m_aheadPosition = -1;
    }
}

void CPlayMgr::FinishAhead()
{
    if (m_ahead.joinable())
        m_ahead.join();
    m_aheadPosition = -1;
}

void CPlayMgr::FinishItemWork()
{
    FinishAhead();
    DropAgain();
}

void CPlayMgr::ShowSlideAgain()
{
    if (m_stepping)
        return;
    CBucketDisplay* show = m_player.ShowDisplay();
    Img32* frame = m_player.FrameBuffer();
    CAssetBase* item = show ? show->GetAt(m_onScreen) : nullptr;
    if (!item || !frame || !frame->hasPixels() || item->GetType() != CAssetBase::kTypeImage)
        return;
    if (m_again.joinable()) {
        // One at a time: the one under way starts the next at the size the buffer has then.
        m_againWanted = true;
        return;
    }
    if (m_aheadPosition == m_onScreen)
        FinishAhead();
    const int width = frame->width();
    const int height = frame->height();
    const int generation = ++m_againGeneration;
    m_againItem = item;
    // A camera's photo takes a while to decode: the window stays free meanwhile, showing what
    // it showed before, scaled.
    try {
        m_again = std::thread([this, item, width, height, generation] {
            item->PrepareDisplay(width, height);
            m_againReady->notify(generation);
        });
    } catch (const std::system_error&) {
        item->PrepareDisplay(width, height);
        ShowPreparedAgain(generation);
    }
}

void CPlayMgr::ShowPreparedAgain(int generation)
{
    if (generation != m_againGeneration || !m_againItem)
        return;  // dropped, or a later one is on its way
    if (m_again.joinable())
        m_again.join();
    CAssetBase* item = m_againItem;
    m_againItem = nullptr;
    CBucketDisplay* show = m_player.ShowDisplay();
    Img32* frame = m_player.FrameBuffer();
    const Img32& picture = item->displayImage;
    if (!m_stepping && show && show->GetAt(m_onScreen) == item && frame && frame->hasPixels() &&
        picture.hasPixels() && picture.width() == frame->width() && picture.height() == frame->height()) {
        Img32::CopyRows(picture, 0, 0, *frame, 0, 0, frame->width(), frame->height());
        m_player.PresentFrameBuffer();
    }
    item->FreeAll();
    if (m_againWanted) {
        m_againWanted = false;
        ShowSlideAgain();
    }
}

void CPlayMgr::DropAgain()
{
    ++m_againGeneration;
    m_againWanted = false;
    if (m_again.joinable())
        m_again.join();
    if (m_againItem)
        m_againItem->FreeAll();
    m_againItem = nullptr;
}

void CPlayMgr::OnKey(int virtualKey)
{
    if (virtualKey == platform::vk::kUp)
        displayTimeMs += kDisplayTimeStepMs;
    else if (virtualKey == platform::vk::kDown)
        displayTimeMs -= kDisplayTimeStepMs;
    else
        return;
    // Blocking play reads the time at every step; the slide clock takes it at the next wait.
    if (m_player.inBlockingPlay)
        m_player.displaySeconds = float(displayTimeMs) / 1000.0f;
}

void CPlayMgr::OnClick(int x, int y) { m_keys.lastClick = platform::Point{x, y}; }

int CPlayMgr::ShowSlideBlocking()
{
    switch (ShowSlide(true)) {
    case Step::Escaped:
        return 1;
    case Step::ShowEnded:
        return 2;
    case Step::Shown:
    case Step::Nothing:
        return 0;
    }
    return 0;
}

int CPlayMgr::PlayBlocking()
{
    m_player.inBlockingPlay = true;
    m_player.displaySeconds = float(displayTimeMs) / 1000.0f;
    int result = ShowSlideBlocking();
    if (result != 0) {
        FinishItemWork();
        m_player.inBlockingPlay = false;
        return result;
    }
    const bool saver = m_player.inScreenSaver();
    platform::PumpScope scope(saver ? platform::PumpPolicy::EndOnInput : platform::PumpPolicy::NoteEscape,
                              kSaverMoveLimit);
    for (;;) {
        if (m_player.closeCode() != platform::SurfaceDialog::kCloseNone || m_player.stopRequest)
            break;
        if (m_player.fullScreen)
            m_player.CheckIdleCursor();
        // The wait runs from the moment the slide on screen was shown (ShowSlide).
        const bool requested = m_player.nextRequest || m_player.previousRequest;
        if (requested || m_player.waitStopwatch.Seconds() >= float(displayTimeMs) / 1000.0f) {
            EndWait();
            if (m_player.pauseRequest) {
                // Paused, the slide stays and a new wait begins.
                m_player.waitStopwatch.Reset();
            } else {
                result = ShowSlideBlocking();
                if (result != 0)
                    break;
            }
        }
        // A change of the window's size while a picture waits draws it again at the new size
        // (the window asks for that from its events, which run here).
        scope.pumpOnce();
        if (scope.escapeSeen() || scope.endRequested()) {
            m_player.CloseLater(platform::SurfaceDialog::kCloseCancelled);
            result = 0;
            break;
        }
        // A slide on screen needs nothing until its time is up or an event comes.
        std::this_thread::sleep_for(kWaitNap);
    }
    // The show's items are the caller's again (the play list loads the next show into them).
    FinishItemWork();
    m_player.inBlockingPlay = false;
    return result;
}
