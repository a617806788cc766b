#pragma once

#include <string>

#include "imaging/Img32.h"
#include "platform/Geometry.h"

class CAssetBase;
class CBucketDisplay;
class CRankDlg;

// What the CHOOSE screen's input manager knows of the mouse and the keys: flags set as buttons
// and keys go down and up, consumed by CRankMgr::ProcessInput. The screen owns it.
struct RankInputRecord {
    int leftHeld = 0;
    int leftReleased = 0;
    int rightHeld = 0;
    int rightReleased = 0;
    int middleHeld = 0;
    int middleReleased = 0;
    int enterReleased = 0;
    int escReleased = 0;
    int spaceReleased = 0;
    // The virtual-key code of the last released key that is none of Enter, Esc, Space and the
    // arrows; -1 when consumed.
    int lastCharKey = -1;
    int leftArrowHeld = 0;
    int rightArrowHeld = 0;
    int upHeld = 0;
    int downHeld = 0;
    int upReleased = 0;
    int downReleased = 0;
    int leftArrowReleased = 0;
    int rightArrowReleased = 0;
    platform::Point pressPoint;
    platform::Point currentPoint;
    platform::Point releasePoint;
    // The virtual-key code of the last released key; -1 when consumed.
    int lastKey = -1;
};

// The CHOOSE screen's input manager: turns key releases into the screen's commands (ranks,
// quarter turns, throw away, edit, wallpaper, automatic correction, full screen) and moves the
// judged item from the show box into the judged strip while the next waiting item comes into
// the show box, or back again, each move shown by two short animations in fixed places.
class CRankMgr {
public:
    // Where the moves animate: the waiting strip's next item and the judged strip's newest.
    static constexpr platform::Rect kPreviewA{606, 48, 726, 168};
    static constexpr platform::Rect kPreviewB{751, 48, 871, 168};
    static constexpr float kMoveSeconds = 0.25f;
    // The strips' own background, behind an item that leaves or arrives.
    static constexpr uint32_t kMoveFill = 0x5F676D;
    // The screen's timer that watches the move animations.
    static constexpr int kAnimationTimer = 0;

    CRankMgr() = default;
    virtual ~CRankMgr();
    CRankMgr(const CRankMgr&) = delete;
    CRankMgr& operator=(const CRankMgr&) = delete;

    void SetScreen(CRankDlg* screen) { m_screen = screen; }
    void SetInput(RankInputRecord* input) { m_input = input; }
    void SetBoxes(CBucketDisplay* source, CBucketDisplay* show, CBucketDisplay* dest);

    // Events from the screen, in its client coordinates: each updates the input record, runs
    // ProcessInput and passes the event on to the boxes.
    void OnMouseMove(unsigned buttonFlags, platform::Point point);
    void OnLButtonDown(unsigned buttonFlags, platform::Point point);
    void OnLButtonUp(platform::Point point);
    void OnKeyDown(int virtualKey);
    void OnKeyUp(int virtualKey);
    // Turns the record into at most one command.
    void ProcessInput();

    // The show box's item goes to the front of the judged strip and the next waiting item
    // comes into the show box.
    void MoveToDestination(bool animate, bool sound);
    // The show box's item goes back to the front of the waiting strip and the last judged item
    // comes back into the show box.
    void MoveBack(bool animate);
    void ToggleFullScreen();

    // On the screen's timer: redraws the box of each move animation that has ended. False once
    // neither runs any more.
    bool CheckAnimations();

    // Sets the show box's first item's rank, as the digit keys do.
    void RankShowItem(int rank);
    // A quarter turn of the show item; the item panel then tells its turned size.
    void TurnShowItem(int degrees);
    // Takes a copy of the item into the show box (at the front, or appended), rendered at the
    // show box's size.
    void IntoShowBox(const CAssetBase& item, bool atFront);

    std::string topic = "NO TOPIC";
    int sourceAnimation = -1;
    int destAnimation = -1;

private:
    bool Ready() const;
    void StopAnimations();
    void StartSourceReveal();
    void StartDestReveal();
    void StartSlideIn(CBucketDisplay& box, const platform::Rect& area, int& id);
    void StartAnimationTimer();
    // A copy of the item into a strip at the front, its display image brought to cell size.
    void IntoStrip(CBucketDisplay& strip, const CAssetBase& item);
    // The topic carried from item to item; forward moves name items without one "NO TOPIC".
    void CarryTopic(bool forward);
    void PlaySound(const char* name) const;

    CBucketDisplay* m_source = nullptr;
    CBucketDisplay* m_show = nullptr;
    CBucketDisplay* m_dest = nullptr;
    RankInputRecord* m_input = nullptr;
    CRankDlg* m_screen = nullptr;
};

namespace choose {

// The item's display image brought to width x height from the one it has (a strip cell from
// the show box's larger picture), so an item leaving the show box needs no second decode.
// Rendered from the item's file when it has no display image.
void fitDisplayImage(CAssetBase& item, int width, int height);

}  // namespace choose
