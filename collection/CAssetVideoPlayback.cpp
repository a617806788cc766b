// A video item played as a slide: frames from the media layer's playback, made at the device
// pixels of their place in the player's window and shown at their time stamps while the
// window's events keep being delivered. A sound without pictures plays its sound instead.

#include <chrono>
#include <string>
#include <thread>

#include "collection/CAssetVideo.h"
#include "imaging/MediaPlayback.h"
#include "platform/ProgramKind.h"
#include "platform/PumpScope.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/SoundOnly.h"
#include "platform/media/VideoPlayback.h"

using platform::Rect;

namespace {

// In the screen saver a video ends when the pointer moves more than this from where it was.
constexpr int kSaverMoveLimit = 2;
// The longest the loop sleeps between two looks at its events while no frame is due.
constexpr double kLongestNap = 0.005;
// A sound needs no frames: its loop looks at the events this often.
constexpr auto kSoundNap = std::chrono::milliseconds(5);

bool inScreenSaver() { return platform::programKind() == platform::ProgramKind::ScreenSaver; }

// The events that end a video: Escape, or in the screen saver any key or a pointer move.
platform::PumpScope inputScope()
{
    return inScreenSaver() ? platform::PumpScope(platform::PumpPolicy::EndOnInput, kSaverMoveLimit)
                           : platform::PumpScope(platform::PumpPolicy::NoteEscape);
}

bool endedByUser(const platform::PumpScope& scope) { return scope.escapeSeen() || scope.endRequested(); }

// Where a video's frames go in the stage as it is laid out now: the video fitted into its place
// and centred there (never larger than its own size in logical pixels), as device pixels, and
// the device pixels its pictures may show in.
struct Placing {
    Rect place;  // logical
    Rect frame;
    Rect clip;
    int redraws = 0;
    bool operator==(const Placing&) const = default;
};

Placing placingIn(const VideoStage& stage, int videoWidth, int videoHeight)
{
    Placing placing;
    placing.place = stage.VideoPlace();
    placing.frame = CAssetVideo::FrameRect(stage, videoWidth, videoHeight);
    placing.clip = stage.DevicePixels(stage.VideoClip());
    placing.redraws = stage.Redraws();
    return placing;
}

// The workers make every frame at the size it is shown at: presenting one is a copy.
void makeFramesFor(platform::VideoPlayback& playback, const Placing& placing)
{
    if (!placing.frame.isEmpty())
        playback.setFrameSize(placing.frame.width(), placing.frame.height());
}

void present(VideoStage& stage, const platform::VideoFrame32& frame, const Placing& placing)
{
    stage.PresentFrame(frame, placing.frame.left, placing.frame.top, placing.clip);
}

// A slide show plays a video's pictures only: the show's music is what is heard. The worker
// converts each frame straight into the words of the stage's surface.
auto openForStage(const std::string& path)
{
    platform::VideoPlayback::Options options;
    options.sound = false;
    options.fourthByte = platform::FourthByte::Opaque;
    return platform::VideoPlayback::open(path, options);
}

// A sound as a slide: heard to its end, or until the user moves on, with the show's music
// resting under it.
int playSound(VideoStage& stage, const std::string& path)
{
    auto opened = platform::AudioPlayer::open(path);
    if (!opened)
        return 0;
    platform::AudioPlayer& sound = *opened.value();
    const platform::AudioPlayer* music = imaging::currentMusic();
    const bool musicWasPlaying = music && music->state() == platform::AudioPlayer::State::Playing;
    if (musicWasPlaying)
        MediaPause();
    platform::PumpScope scope = inputScope();
    sound.play();
    int result = 0;
    while (!stage.CloseRequested() && !stage.SkipRequested()) {
        stage.WhilePlaying();
        if (!stage.PauseRequested() && sound.state() == platform::AudioPlayer::State::Paused)
            sound.play();
        else if (stage.PauseRequested() && sound.state() == platform::AudioPlayer::State::Playing)
            sound.pause();
        if (sound.state() == platform::AudioPlayer::State::Ended)
            break;
        scope.pumpOnce();
        if (endedByUser(scope)) {
            result = 1;
            break;
        }
        std::this_thread::sleep_for(kSoundNap);
    }
    sound.stop();
    if (musicWasPlaying)
        MediaRun();
    return result;
}

}  // namespace

int CAssetVideo::PlayInWindow(VideoStage& stage, CAssetVideo& item, Img32& lastPicture)
{
    auto opened = openForStage(item.path);
    if (!opened)
        return platform::isSoundOnly(item.path) ? playSound(stage, item.path) : 0;
    platform::VideoPlayback& playback = *opened.value();
    Placing placing = placingIn(stage, playback.width(), playback.height());
    makeFramesFor(playback, placing);
    lastPicture.Clear();
    platform::PumpScope scope = inputScope();
    playback.start();
    int result = 0;
    platform::VideoFrame32 frame;
    while (!stage.CloseRequested() && !stage.SkipRequested()) {
        stage.WhilePlaying();
        const Placing now = placingIn(stage, playback.width(), playback.height());
        if (!(now == placing)) {
            // The window was laid out anew (a new size, the bars coming or going): the frame on
            // show comes back at once, fitted to its new place (a paused video keeps showing),
            // and the workers make the next ones at that size.
            placing = now;
            makeFramesFor(playback, placing);
            if (!frame.empty()) {
                playback.refit(frame);
                present(stage, frame, placing);
            }
        }
        platform::VideoPlayback::Take taken = platform::VideoPlayback::Take::Wait;
        if (!stage.PauseRequested()) {
            if (playback.paused())
                playback.start();
            taken = playback.takeDue(frame);
            if (taken == platform::VideoPlayback::Take::Ended)
                break;
            if (taken == platform::VideoPlayback::Take::Frame)
                present(stage, frame, placing);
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
    // What the view shows (a full-screen video's middle, at the scale it played at): the next
    // transition starts from it without a jump.
    stage.CaptureStage(lastPicture, stage.StageRect(VideoStage::Place::View));
    return result;
}
