#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/MediaTypes.h"

namespace platform {

class AudioPlayer;
class VideoReader;

// Plays a video file into whatever shows its frames (the slide-show player's window, the
// editor's preview). Workers decode and convert ahead into a small bounded queue of 32-bit
// frames in the video's shown shape (VideoReader), no larger than the box they are to fit;
// the caller's thread asks for the frame that is due and only presents it. With two cores or
// more one worker decodes and another converts, so the two steps overlap; with one core a
// single worker does both, so no picture is handed between threads. The clock runs on the clock
// service's counter from start(), paused time left out, and the file's sound (when it has any
// and sound is asked for) plays beside it through an AudioPlayer.
//
//     auto playback = VideoPlayback::open(path);
//     (*playback)->start();
//     for (;;) {
//         VideoFrame32 frame;
//         const auto taken = (*playback)->takeDue(frame);
//         if (taken == VideoPlayback::Take::Ended) break;
//         if (taken == VideoPlayback::Take::Frame) present(frame);
//         else waitOrPumpEvents((*playback)->secondsToNext());
//     }
class VideoPlayback {
public:
    struct Options {
        // Frames decoded ahead; the memory held is about this many frames plus two.
        int queueDepth = 4;
        bool sound = true;
        // Where the clock and the pictures start (the editor plays from a clip's start mark):
        // the first frame handed over is the one that shows at that time.
        double from = 0.0;
        // The cores the playback may use (0: platform::usableCores()): they choose FFmpeg's
        // decoding threads (VideoReader::decodingThreads) and whether converting gets a
        // worker of its own.
        int cores = 0;
        // FFmpeg's decoding threads, when not chosen from the cores.
        int threads = 0;
        // Frames for a window's surface come with its fourth byte (FourthByte::Opaque): the
        // worker converts them into the surface's words, and showing one is a single copy.
        FourthByte fourthByte = FourthByte::Zero;
    };
    enum class Take { Frame, Wait, Ended };

    static Result<std::unique_ptr<VideoPlayback>> open(const std::string& path);
    static Result<std::unique_ptr<VideoPlayback>> open(const std::string& path, const Options& options);
    // Stops the worker and the sound.
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    // The video's shown size (see VideoReader).
    int width() const { return m_shape.width; }
    int height() const { return m_shape.height; }
    // Frames handed over from now on are no larger than the box (keeping their shape, never
    // enlarged; 0 x 0: the shown size). Frames made before come scaled to the new size.
    void fitInside(int boxWidth, int boxHeight);
    // Frames handed over from now on are made at exactly this size, turned as the video is,
    // smaller or larger than its own (a screen's device pixels: the workers scale, once; 0 x 0:
    // the shown size). Frames made before come scaled to the new size.
    void setFrameSize(int width, int height);
    // The size frames are handed over at.
    FrameSize frameSize() const;
    // A frame handed over before the box changed, scaled to the size frames come in now.
    void refit(VideoFrame32& frame);
    double duration() const { return m_duration; }
    FrameRate frameRate() const { return m_rate; }
    bool hasSound() const { return m_sound != nullptr; }

    // Starts decoding, the sound and the clock; after pause() it resumes them.
    void start();
    void pause();
    bool paused() const { return m_paused; }
    // Seconds of the video played: the clock, paused time left out.
    double position() const;

    // Hands over the latest decoded frame whose time has come (frames that came due before it
    // while the caller was busy are dropped, so frames always come in time-stamp order and
    // never late by more than one presentation). Wait: none is due yet; Ended: the video is
    // over (or cannot be read on) and every frame was handed over or dropped.
    Take takeDue(VideoFrame32& frame);
    // Seconds until the next decoded frame is due; 0 when one is due or none is decoded yet.
    double secondsToNext() const;
    // Waits, at most the given seconds, until the next frame is due; while none is decoded yet,
    // until the worker has one (or has ended). A caller between two takeDue() calls waits here
    // rather than spinning, which would take the core the decoding needs.
    void waitForNext(double longestSeconds) const;
    // Gives back a frame that takeDue handed over, so its memory serves a later frame.
    void recycle(VideoFrame32&& frame);

    // What the decoding stopped on, when the file could not be read to its end.
    std::string error() const;

private:
    VideoPlayback() = default;

    // The two workers: one decodes pictures (on FFmpeg's frame threads where the codec has
    // them), the other converts them into frames. With one core decodeAndConvert does both.
    void decode();
    void convert();
    void decodeAndConvert();
    // Converts into a spare frame (or a new one) at the size wanted now; the lock is not held.
    Status convertPicture(const AVFrame* picture, double seconds, VideoFrame32& frame);
    // Ends the queue: every frame is in it, or the decoding failed with the error.
    void finishQueue(const std::string& error);
    double clockNow() const;

    struct Picture {
        ffmpeg::FramePtr picture;
        double seconds = 0.0;
    };

    std::unique_ptr<VideoReader> m_reader;  // the decoding worker's alone once it runs
    FrameConverter m_converter;             // the converting worker's alone
    std::unique_ptr<AudioPlayer> m_sound;
    FrameShape m_shape;  // shown size and turn
    FourthByte m_fourthByte = FourthByte::Zero;
    bool m_convertApart = true;
    double m_duration = 0.0;
    FrameRate m_rate;
    int m_depth = 4;

    // The clock: where it stood when it last started, and the counter then.
    double m_base = 0.0;
    double m_startedAt = 0.0;
    bool m_running = false;
    bool m_paused = false;

    mutable std::mutex m_mutex;
    FrameShape m_wanted;                  // the shape frames are made in now
    std::condition_variable m_workChanged;           // room, pictures or an end for the workers
    mutable std::condition_variable m_frameDecoded;  // a frame was queued, or the decoding ended
    std::deque<Picture> m_pictures;       // decoded, waiting for the converter
    bool m_picturesDone = false;          // the decoder gave its last picture
    std::deque<VideoFrame32> m_queue;     // converted, in time-stamp order
    std::vector<VideoFrame32> m_spare;    // handed back, to convert into again
    bool m_decodingDone = false;          // every frame is in the queue, or it failed
    bool m_stop = false;
    std::string m_error;
    VideoFrame32 m_resized;               // the caller's: a frame made before the size changed
    // Last: they are joined before the state above goes.
    std::thread m_decoder;
    std::thread m_converterThread;
};

}  // namespace platform
