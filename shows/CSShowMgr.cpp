/*
 * Keeps a shared input record up to date from the screen's mouse and key messages, and turns key
 * releases into work-area moves and screen actions. Each handler writes its fields into the record
 * and then calls ProcessInput. ProcessInput handles at most one pending event per call, checked in
 * a fixed order: the down, up, left and right arrow releases, then Space, then the last released
 * key looked up as a command. Mouse moves and left presses then go on to the work area. Until
 * SetInputRecord gives a record, every handler returns at once.
 */
#include "shows/CSShowMgr.h"

#include "platform/VirtualKeys.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CUIBar.h"

namespace vk = platform::vk;

CSShowMgr::CSShowMgr() = default;
CSShowMgr::~CSShowMgr() = default;

void CSShowMgr::OnMouseMove(unsigned flags, platform::Point point)
{
    if (!m_record)
        return;
    m_record->currentPoint = point;
    // Button states are read again from the flags on every move, so a release this class never saw
    // still reads as up on the next move.
    m_record->leftDown = (flags & kLeftButton) ? 1 : 0;
    m_record->rightDown = (flags & kRightButton) ? 1 : 0;
    m_record->middleDown = (flags & kMiddleButton) ? 1 : 0;
    // The record is brought up to date first, so both ProcessInput and the work area see the new
    // point.
    ProcessInput();
    if (m_workArea)
        m_workArea->OnMouseMove(flags, point);
}

void CSShowMgr::OnLButtonDown(unsigned flags, platform::Point point)
{
    if (!m_record)
        return;
    m_record->leftDown = 1;
    m_record->leftReleased = 0;
    m_record->currentPoint = point;
    // The press point stays until the next press, so together with releasePoint it spans a drag.
    m_record->pressPoint = point;
    ProcessInput();
    if (m_workArea)
        m_workArea->OnLButtonDown(flags, point);
}

void CSShowMgr::OnLButtonUp(platform::Point point)
{
    if (!m_record)
        return;
    m_record->leftDown = 0;
    m_record->leftReleased = 1;
    m_record->currentPoint = point;
    m_record->releasePoint = point;
    ProcessInput();
    // The work area gets no button-up message from here; a release outside its rectangle only
    // makes it redraw.
    if (m_workArea && !m_workArea->area.contains(point))
        m_workArea->Draw();
}

void CSShowMgr::OnRButtonUp(platform::Point point)
{
    if (!m_record)
        return;
    m_record->rightDown = 0;
    // This class has no right-press handler, so rightDown is otherwise set only from the flags of
    // a move.
    m_record->rightReleased = 1;
    m_record->currentPoint = point;
    ProcessInput();
}

void CSShowMgr::OnKeyDown(int key)
{
    if (!m_record)
        return;
    switch (key) {
    // A press clears the key's release flag; the arrows set their held flag instead, which OnKeyUp
    // clears.
    case vk::kReturn: m_record->enterReleased = 0; break;
    case vk::kEscape: m_record->escapeReleased = 0; break;
    case vk::kSpace: m_record->spaceReleased = 0; break;
    case vk::kLeft: m_record->leftHeld = 1; break;
    case vk::kRight: m_record->rightHeld = 1; break;
    case vk::kUp: m_record->upHeld = 1; break;
    case vk::kDown: m_record->downHeld = 1; break;
    default: break;
    }
    ProcessInput();
}

void CSShowMgr::OnKeyUp(int key)
{
    if (!m_record)
        return;
    m_record->lastKey = -1;
    switch (key) {
    case vk::kUp:
        m_record->upHeld = 0;
        m_record->upKeyReleased = 1;
        break;
    case vk::kDown:
        m_record->downHeld = 0;
        m_record->downKeyReleased = 1;
        break;
    case vk::kLeft:
        m_record->leftHeld = 0;
        m_record->leftKeyReleased = 1;
        break;
    case vk::kRight:
        m_record->rightHeld = 0;
        m_record->rightKeyReleased = 1;
        break;
    case vk::kReturn: m_record->enterReleased = 1; break;
    case vk::kSpace: m_record->spaceReleased = 1; break;
    case vk::kEscape: m_record->escapeReleased = 1; break;
    // Any other key stores its offset from '1': '1' gives 0 and '3' gives 2, while letters give
    // larger values.
    default: m_record->digitKey = key - '1'; break;
    }
    // Every release, Return and Escape included, leaves its key code here. enterReleased and
    // escapeReleased are only recorded, because ProcessInput acts on neither.
    m_record->lastKey = key;
    ProcessInput();
}

void CSShowMgr::CountAction(int action)
{
    if (g_helpSystem)
        g_helpSystem->CountAction(action);
}

void CSShowMgr::RunAction(int bar)
{
    if (m_screen)
        m_screen->DoAction(bar);
}

void CSShowMgr::ToggleAndRun(int bar)
{
    // Only indexes below the screen's bar count are switched. The bar is flipped, marked for
    // redraw and drawn before its action runs.
    if (!m_screen || bar >= m_screen->BarCount())
        return;
    if (CUIBar* toggled = m_screen->Bar(bar)) {
        toggled->toggleState = !toggled->toggleState;
        toggled->redraw = true;
        toggled->Draw();
    }
    m_screen->DoAction(bar);
}

void CSShowMgr::ProcessInput()
{
    if (!m_record)
        return;
    InputRecord& r = *m_record;
    // The arrow keys move without sound, unlike the move bars.
    if (r.downKeyReleased) {
        r.downKeyReleased = 0;
        // Each branch clears its flag and lastKey, so the arrow's code left in lastKey by OnKeyUp
        // is not looked up as a command on a later call. It then returns, so one call handles one
        // event.
        r.lastKey = -1;
        if (m_workArea) {
            // Down moves the current item right and takes the cursor along with it; Up below does
            // the same to the left.
            CountAction(CHelpSystem::kSShowMoveRight);
            m_workArea->MoveCurrentRight();
            m_workArea->CursorNext();
            m_workArea->Draw();
        }
        return;
    }
    if (r.upKeyReleased) {
        r.upKeyReleased = 0;
        r.lastKey = -1;
        if (m_workArea) {
            CountAction(CHelpSystem::kSShowMoveLeft);
            m_workArea->MoveCurrentLeft();
            m_workArea->CursorPrev();
            m_workArea->Draw();
        }
        return;
    }
    if (r.leftKeyReleased) {
        r.leftKeyReleased = 0;
        r.lastKey = -1;
        if (m_workArea) {
            // The left and right arrows only move the cursor: left to the next item, right to the
            // previous one.
            m_workArea->CursorNext();
            m_workArea->Draw();
        }
        return;
    }
    if (r.rightKeyReleased) {
        r.rightKeyReleased = 0;
        r.lastKey = -1;
        if (m_workArea) {
            m_workArea->CursorPrev();
            m_workArea->Draw();
        }
        return;
    }
    if (r.spaceReleased) {
        r.spaceReleased = 0;
        r.lastKey = -1;
        RunAction(kActionCursorNext);
        return;
    }

    // Letters are virtual-key codes, so they act with or without Shift; digits are those of the
    // main keyboard.
    int action = -1;
    bool toggles = false;
    switch (r.lastKey) {
    case vk::kBack: action = kActionCursorPrevious; break;
    case 'C': action = kActionNewShow; break;
    case 'S': action = kActionSettings; break;
    case 'H': action = kActionSaveAndShare; break;
    case 'P': action = kActionPrint; break;
    case 'M': action = kActionMosaic; break;
    case 'T': action = kActionTileGame; break;
    case 'G': action = kActionGallery; break;
    // The digits '1' to '4' flip a bar before running it; '4' reaches bar 13, not 3.
    case '1': action = kActionOneStar; toggles = true; break;
    case '2': action = kActionTwoStars; toggles = true; break;
    case '3': action = kActionThreeStars; toggles = true; break;
    case '4': action = kActionBlueRibbon; toggles = true; break;
    // Any other key leaves lastKey as it is and does nothing.
    default: return;
    }
    // lastKey is cleared before the action, so a later call from any message does not run the same
    // command again.
    r.lastKey = -1;
    if (toggles)
        ToggleAndRun(action);
    else
        RunAction(action);
}
