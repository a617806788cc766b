#pragma once

#include <cstdint>
#include <string>

#include "platform/Geometry.h"
#include "platform/MouseFlags.h"

class CBucketDisplay;
class CUIBar;

namespace platform {
class WindowSurface;
}

// The USE screen's input manager: turns the screen's raw mouse and key messages into a small
// input record, and key releases into moves in the work area and the screen's actions. It has
// no window or timer of its own; the screen forwards its messages, and mouse messages go on to
// the work area.
class CSShowMgr {
public:
    // The button flags of a mouse message.
    static constexpr unsigned kLeftButton = platform::kMouseLeft;
    static constexpr unsigned kRightButton = platform::kMouseRight;
    static constexpr unsigned kMiddleButton = platform::kMouseMiddle;

    // What the manager asks of the screen it belongs to: run an action (a bar's index) and
    // reach the bars the digit keys switch.
    class Screen {
    public:
        virtual ~Screen() = default;
        virtual void DoAction(int bar) = 0;
        virtual int BarCount() const = 0;
        virtual CUIBar* Bar(int index) = 0;
    };

    // The bars the keys act through.
    enum KeyAction : int {
        kActionNewShow = 15,            // C
        kActionSettings = 56,           // S
        kActionSaveAndShare = 51,       // H
        kActionPrint = 43,              // P
        kActionMosaic = 34,             // M
        kActionTileGame = 58,           // T
        kActionGallery = 21,            // G
        kActionCursorNext = 37,         // Space
        kActionCursorPrevious = 42,     // Backspace
        kActionOneStar = 0,             // 1
        kActionTwoStars = 1,            // 2
        kActionThreeStars = 2,          // 3
        kActionBlueRibbon = 13,         // 4
    };

    // The record the screen owns and clears on opening (digit key -1). Flags are 0 or 1.
    struct InputRecord {
        int32_t leftDown = 0;
        int32_t leftReleased = 0;
        int32_t rightDown = 0;
        int32_t rightReleased = 0;
        int32_t middleDown = 0;
        int32_t enterReleased = 0;
        int32_t escapeReleased = 0;
        int32_t spaceReleased = 0;
        int32_t digitKey = -1;  // key code minus '1' of the last other key released
        int32_t leftHeld = 0;
        int32_t rightHeld = 0;
        int32_t upHeld = 0;
        int32_t downHeld = 0;
        int32_t upKeyReleased = 0;
        int32_t downKeyReleased = 0;
        int32_t leftKeyReleased = 0;
        int32_t rightKeyReleased = 0;
        platform::Point pressPoint;
        platform::Point currentPoint;
        platform::Point releasePoint;
        int32_t lastKey = -1;  // the last key released; -1 once handled
    };

    CSShowMgr();
    virtual ~CSShowMgr();
    CSShowMgr(const CSShowMgr&) = delete;
    CSShowMgr& operator=(const CSShowMgr&) = delete;

    void SetInputRecord(InputRecord* record) { m_record = record; }
    void SetScreen(Screen* screen) { m_screen = screen; }
    void SetWindow(platform::WindowSurface* window) { m_window = window; }
    void SetWorkArea(CBucketDisplay* workArea) { m_workArea = workArea; }
    CBucketDisplay* WorkArea() const { return m_workArea; }

    void OnMouseMove(unsigned flags, platform::Point point);
    void OnLButtonDown(unsigned flags, platform::Point point);
    void OnLButtonUp(platform::Point point);
    void OnRButtonUp(platform::Point point);
    void OnKeyDown(int virtualKey);
    void OnKeyUp(int virtualKey);

    // Handles the first pending event of the record, if any: one event per call.
    void ProcessInput();

    // The topic of an item coming back from the image editor.
    std::string topicText = "NO TOPIC";

private:
    void RunAction(int bar);
    // A digit key: its bar switched over and drawn, then its action.
    void ToggleAndRun(int bar);
    void CountAction(int action);

    InputRecord* m_record = nullptr;
    Screen* m_screen = nullptr;
    platform::WindowSurface* m_window = nullptr;
    CBucketDisplay* m_workArea = nullptr;
};
