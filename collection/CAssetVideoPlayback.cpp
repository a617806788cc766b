// A video item played as a slide: frames from the media layer's playback, shown in the player's
// stage at their time stamps while the window's events keep being delivered.

#include <string>

#include "collection/CAssetVideo.h"
#include "platform/ProgramKind.h"
#include "platform/PumpScope.h"
#include "platform/media/VideoPlayback.h"

using platform::Rect;

namespace {

// In the screen saver a video ends when the pointer moves more than this from where it was.
constexpr int kSaverMoveLimit = 2;
// The longest the loop sleeps between two looks at its events while no frame is due.
constexpr double kLongestNap = 0.005;

bool inScreenSaver() { return platform::programKind() == platform::ProgramKind::ScreenSaver; }

// The frame's top-left corner when it is centred in the rectangle (integer halves).
platform::Point centred(const Rect& area, int width, int height)
{
    return {area.left + area.width() / 2 - width / 2, area.top + area.height() / 2 - height / 2};
}

// The events that end a video: Escape, or in the screen saver any key or a pointer move.
platform::PumpScope inputScope()
{
    return inScreenSaver() ? platform::PumpScope(platform::PumpPolicy::EndOnInput, kSaverMoveLimit)
                           : platform::PumpScope(platform::PumpPolicy::NoteEscape);
}

bool endedByUser(const platform::PumpScope& scope) { return scope.escapeSeen() || scope.endRequested(); }

// The worker converts each frame straight into the words of the stage's surface, so that
// presenting it is one copy.
auto openForStage(const std::string& path)
{
    platform::VideoPlayback::Options options;
    options.fourthByte = platform::FourthByte::Opaque;
    return platform::VideoPlayback::open(path, options);
}

void napUntilNext(const platform::VideoPlayback& playback) { playback.waitForNext(kLongestNap); }

}  // namespace

int CAssetVideo::PlayFullScreen(CAssetVideo& item, Img32& lastPicture, VideoStage& stage)
{
    auto opened = openForStage(item.path);
    if (!opened)
        return 0;
    platform::VideoPlayback& playback = *opened.value();
    const Rect screen = stage.StageRect(VideoStage::Place::Screen);
    const platform::Point at = centred(screen, playback.width(), playback.height());
    platform::PumpScope scope = inputScope();
    scope.pumpOnce();
    playback.start();
    int result = 0;
    platform::VideoFrame32 frame;
    for (;;) {
        const platform::VideoPlayback::Take taken = playback.takeDue(frame);
        if (taken == platform::VideoPlayback::Take::Ended)
            break;
        if (taken == platform::VideoPlayback::Take::Frame)
            stage.PresentFrame(frame, at.x, at.y, screen);
        scope.pumpOnce();
        if (endedByUser(scope)) {
            result = 1;
            break;
        }
        // Nothing keeps playing behind a player that is closing.
        if (stage.CloseRequested())
            break;
        if (taken == platform::VideoPlayback::Take::Wait)
            napUntilNext(playback);
    }
    stage.CaptureStage(lastPicture, screen);
    return result;
}

int CAssetVideo::PlayInWindow(VideoStage& stage, CAssetVideo& item, Img32& lastPicture)
{
    auto opened = openForStage(item.path);
    if (!opened)
        return 0;
    platform::VideoPlayback& playback = *opened.value();
    // The frames stay inside the view: the player's bars and frame lie round it.
    Rect view = stage.StageRect(VideoStage::Place::View);
    platform::Point at = centred(view, playback.width(), playback.height());
    lastPicture.Clear();
    platform::PumpScope scope = inputScope();
    playback.start();
    int result = 0;
    platform::VideoFrame32 frame;
    while (!stage.CloseRequested() && !stage.SkipRequested()) {
        stage.WhilePlaying();
        platform::VideoPlayback::Take taken = platform::VideoPlayback::Take::Wait;
        if (!stage.PauseRequested()) {
            if (playback.paused())
                playback.start();
            taken = playback.takeDue(frame);
            if (taken == platform::VideoPlayback::Take::Ended)
                break;
            if (taken == platform::VideoPlayback::Take::Frame)
                stage.PresentFrame(frame, at.x, at.y, view);
        } else if (!playback.paused()) {
            playback.pause();
        }
        const Rect viewNow = stage.StageRect(VideoStage::Place::View);
        if (!(viewNow == view)) {
            view = viewNow;
            at = centred(view, playback.width(), playback.height());
            stage.StageMoved();
            if (!frame.empty())
                stage.PresentFrame(frame, at.x, at.y, view);
        }
        scope.pumpOnce();
        if (endedByUser(scope)) {
            result = 1;
            break;
        }
        if (taken == platform::VideoPlayback::Take::Wait)
            napUntilNext(playback);
    }
    stage.CaptureStage(lastPicture, view);
    return result;
}
