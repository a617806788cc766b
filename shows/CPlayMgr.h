#pragma once

#include <memory>
#include <thread>

#include "imaging/Img32.h"
#include "platform/Geometry.h"

class CAssetBase;
class CPlayerDlg;
namespace platform {
class ThreadNotice;
}

// The player window's record of the arrow keys released last and the last click; the play
// manager consumes Up and Down.
struct KeyStateRec {
    bool upReleased = false;
    bool downReleased = false;
    bool leftReleased = false;
    bool rightReleased = false;
    platform::Point lastClick;
};

// Steps a player window through the slides of its show: each slide's transition into the
// frame buffer against the stopwatch, video slides, the display time of each slide, next,
// previous, pause, stop and Escape, looping or ending. Driven by the window's slide clock
// (timer 0) or as one blocking loop per show (the stand-alone player's play list).
class CPlayMgr {
public:
    static constexpr int kDefaultDisplayTimeMs = 10000;
    static constexpr int kDisplayTimeStepMs = 100;

    CPlayMgr(CPlayerDlg& player, KeyStateRec& keys);
    virtual ~CPlayMgr();
    CPlayMgr(const CPlayMgr&) = delete;
    CPlayMgr& operator=(const CPlayMgr&) = delete;

    // Clock-driven: the show from its first slide; each slide's wait runs on timer 0.
    void Restart();
    void ShowNextSlide();
    // A slide's wait is over: a previous request made during it moves the play position back
    // two places (the slide before the one on screen comes next); both requests are cleared.
    void EndWait();
    // One transition into the frame buffer; true when Escape (in the screen saver: any input)
    // ended it.
    bool RunTransition(int position);

    // Blocking: the whole show in one loop. 1 on Escape, 2 at the show's end, 0 when stopped
    // or closed otherwise.
    int PlayBlocking();
    int ShowSlideBlocking();
    bool RunTransitionBlocking(int position);

    void OnKey(int virtualKey);
    void OnClick(int x, int y);

    // The slide on screen drawn again into the frame buffer, from its file at the buffer's
    // present size (the window changed size while it waits): made on a thread of its own and
    // shown from the window's thread once it is ready, unless something else came first.
    // Nothing while a slide comes in or a video or sound plays (they follow the window
    // themselves), nor for a slide that is no picture (the buffer keeps its last picture, scaled).
    void ShowSlideAgain();

    // The index of the next slide to show.
    int position = 0;
    // The slides' display time; Up and Down change it by 100 ms, without bounds.
    int displayTimeMs = kDefaultDisplayTimeMs;
    bool loop = false;
    // Set when the show was left with Escape; callers read it after the modal run.
    bool escaped = false;

private:
    // What one slide step ended in.
    enum class Step { Shown, Escaped, ShowEnded, Nothing };
    // The one slide step of both ways of playing: the slide at the play position comes in by
    // its transition (blocking: the stand-alone player's loop; otherwise the slide clock's),
    // a video slide then plays in the view, and the position moves on. A previous request
    // that stopped the slide moves back once and ends the wait that follows at once.
    Step ShowSlide(bool blocking);
    bool RunTransitionLoop(int position, bool blocking);
    // A slide without a transition (or whose transition cannot start) comes as a cut.
    void Cut(CAssetBase& slide);
    // Plays a video or sound slide in the player's window; true on Escape.
    bool PlayVideo(CAssetBase& item);
    // The slide at the position gets its picture at the frame buffer's size on a thread of its
    // own while the slide on screen waits, so that it comes in on time. Every touch of the show's
    // items on this thread first waits for the threads that work on them (FinishItemWork).
    void PrepareAhead(int position);
    void FinishAhead();
    // The picture ShowSlideAgain had made, into the frame buffer, when it is still the one asked
    // for last and still fits the buffer.
    void ShowPreparedAgain(int generation);
    // Waits for the thread drawing the slide on screen again; its picture is dropped.
    void DropAgain();
    void FinishItemWork();

    CPlayerDlg& m_player;
    KeyStateRec& m_keys;
    // The slide on screen (-1: none yet), and the one being prepared ahead.
    int m_onScreen = -1;
    int m_aheadPosition = -1;
    // The slide on screen being drawn again, and which asking for it is the latest.
    CAssetBase* m_againItem = nullptr;
    int m_againGeneration = 0;
    bool m_againWanted = false;
    // A slide is coming in, or a video or sound plays.
    bool m_stepping = false;
    // Tells this thread that the slide on screen has been drawn again (its value: which asking).
    std::unique_ptr<platform::ThreadNotice> m_againReady;
    // Last: joined before anything they work on goes.
    std::thread m_ahead;
    std::thread m_again;
};
