// A video item played as a slide: frames from the media layer's playback, shown in the player's
// view at their time stamps while the window's events keep being delivered.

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
platform::Point centred(const Rect& area, const platform::VideoFrame32& frame)
{
    return {area.left + area.width() / 2 - frame.width / 2, area.top + area.height() / 2 - frame.height / 2};
}

// The events that end a video: Escape, or in the screen saver any key or a pointer move.
platform::PumpScope inputScope()
{
    return inScreenSaver() ? platform::PumpScope(platform::PumpPolicy::EndOnInput, kSaverMoveLimit)
                           : platform::PumpScope(platform::PumpPolicy::NoteEscape);
}

bool endedByUser(const platform::PumpScope& scope) { return scope.escapeSeen() || scope.endRequested(); }

// A slide show plays a video's pictures only: the show's music is what is heard. The worker
// converts each frame straight into the words of the stage's surface, so that presenting it is
// one copy, and no larger than the view.
auto openForStage(const std::string& path, const Rect& view)
{
    platform::VideoPlayback::Options options;
    options.sound = false;
    options.fourthByte = platform::FourthByte::Opaque;
    auto opened = platform::VideoPlayback::open(path, options);
    if (opened)
        opened.value()->fitInside(view.width(), view.height());
    return opened;
}

}  // namespace

int CAssetVideo::PlayInWindow(VideoStage& stage, CAssetVideo& item, Img32& lastPicture)
{
    // The frames stay inside the view: the player's bars and frame lie round it.
    Rect view = stage.StageRect(VideoStage::Place::View);
    auto opened = openForStage(item.path, view);
    if (!opened)
        return 0;
    platform::VideoPlayback& playback = *opened.value();
    lastPicture.Clear();
    platform::PumpScope scope = inputScope();
    playback.start();
    int result = 0;
    platform::VideoFrame32 frame;
    while (!stage.CloseRequested() && !stage.SkipRequested()) {
        stage.WhilePlaying();
        const Rect viewNow = stage.StageRect(VideoStage::Place::View);
        if (!(viewNow == view)) {
            // A new size or place: the window is drawn anew round the view, and the frame on
            // show comes back fitted to it (a paused video keeps showing).
            view = viewNow;
            playback.fitInside(view.width(), view.height());
            stage.StageMoved();
            if (!frame.empty()) {
                playback.refit(frame);
                const platform::Point at = centred(view, frame);
                stage.PresentFrame(frame, at.x, at.y, view);
            }
        }
        platform::VideoPlayback::Take taken = platform::VideoPlayback::Take::Wait;
        if (!stage.PauseRequested()) {
            if (playback.paused())
                playback.start();
            taken = playback.takeDue(frame);
            if (taken == platform::VideoPlayback::Take::Ended)
                break;
            if (taken == platform::VideoPlayback::Take::Frame) {
                const platform::Point at = centred(view, frame);
                stage.PresentFrame(frame, at.x, at.y, view);
            }
        } else if (!playback.paused()) {
            playback.pause();
        }
        scope.pumpOnce();
        if (endedByUser(scope)) {
            result = 1;
            break;
        }
        if (taken == platform::VideoPlayback::Take::Wait)
            playback.waitForNext(kLongestNap);
    }
    stage.CaptureStage(lastPicture, view);
    return result;
}
