#pragma once

#include <QRect>

#include <functional>
#include <memory>
#include <string>

#include "platform/FullScreen.h"
#include "platform/media/ClipExport.h"
#include "platform/media/MediaTypes.h"

class QPainter;
class QWidget;

namespace platform {
class AudioPlayer;
class VideoPlayback;
class VideoReader;
}  // namespace platform

namespace choose {
class InputSurface;
}

// The video preview's player: shows the frames of one video file in a window of the dialog
// (or full screen), plays from the clip's start mark to its end mark, shows the single frame
// at a position while the marks are dragged, and writes the clip between the marks to an AVI
// file. Frames are decoded ahead on a worker thread (platform::VideoPlayback) and presented by
// Tick(), which the dialog's timer calls; single frames come from a reader of its own.
//
// A file of sound alone (audioOnly) plays through the sound player: the marks, the transport
// and the export work on its sound (written as an AVI of PCM sound), its window shows a sign
// of sound instead of frames, and full screen stays off.
class CVidEdit {
public:
    enum State { kStopped = 0, kPaused = 1, kRunning = 2 };

    // The window the frames show in belongs to the owner (the dialog).
    CVidEdit(QWidget* owner, choose::InputSurface* videoWindow);
    virtual ~CVidEdit();
    CVidEdit(const CVidEdit&) = delete;
    CVidEdit& operator=(const CVidEdit&) = delete;

    // Opens the file and starts it. A file that cannot be played shows one message naming it
    // and the reason; the player then has no video, its duration is 0 and it does nothing.
    bool OpenFile(const std::string& path);
    // Shows the frame at the time; with playToEnd, plays on from there to the end mark.
    void SetPosition(double seconds, bool playToEnd);
    // Back to the first frame, stopped (only while paused or running).
    void Stop();
    // Running -> paused; stopped or paused -> running (on from where it stood).
    void TogglePause();
    // Full-screen viewing in a window of its own, whose keys go to keyHandler.
    void ToggleFullScreen();
    // Writes the clip between the marks; the dialog runs it on a worker thread, so the
    // callbacks come from that thread.
    platform::ClipExportResult ExportClip(const std::string& path, const platform::ClipExportCallbacks& callbacks);
    void Destroy();

    // Presents the frame that is due; at the end mark the playback pauses on its last frame.
    // Returns whether the player is still running.
    bool Tick();
    double CurrentPosition() const;
    // Pictures to show (a video file that opened).
    bool HasVideo() const { return m_reader != nullptr; }
    // Something to play: a video, or a file of sound alone.
    bool HasMedia() const { return m_reader != nullptr || m_sound != nullptr; }
    // The frame on show (empty before the first).
    const platform::VideoFrame32& ShownFrame() const { return m_shown; }
    QWidget* FullScreenWindow() const;

    // Keys typed in the full-screen window.
    std::function<void(int qtKey)> keyHandler;

    int state = kStopped;
    bool audioOnly = false;
    bool fullScreen = false;
    double startMark = 0.0;
    double endMark = 0.0;
    double duration = 0.0;
    float rate = 1.0f;
    std::string path;

private:
    bool OpenSound();
    void SetSoundPosition(double seconds, bool playToEnd);
    bool TickSound();
    void ShowStill(double seconds);
    static void PaintSoundSign(QPainter& painter, const QRect& area);
    void Present(platform::VideoFrame32&& frame);
    void Paint();
    void StartPlayback(double from);
    void DropPlayback();

    QWidget* m_owner;
    choose::InputSurface* m_videoWindow;
    // Full screen: a window of the owner's (a transient one); deleted here, before the owner goes.
    std::unique_ptr<choose::InputSurface> m_fullWindow;
    platform::FullScreenHost m_fullScreenHost;
    std::unique_ptr<platform::VideoReader> m_reader;        // single frames, on this thread
    std::unique_ptr<platform::VideoPlayback> m_playback;    // while playing or paused in play
    std::unique_ptr<platform::AudioPlayer> m_sound;         // a file of sound alone
    platform::VideoFrame32 m_shown;
    double m_stillPosition = 0.0;
};
