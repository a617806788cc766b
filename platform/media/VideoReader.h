#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/MediaInput.h"
#include "platform/media/MediaTypes.h"

namespace platform {

// Decodes the pictures of a video file: in order with their time stamps, or the one that
// shows at a given time. Frames come as 32-bit (0x00RRGGBB, or 0xFFRRGGBB when asked) or 5-6-5
// pictures, top row first, in the shape the video is shown in: the stored pictures stretched by
// their sample aspect ratio (a 720 x 576 picture made for a 16:9 screen shows 1024 x 576) and
// turned as the file's display matrix says (a phone's upright video is stored on its side).
// One reader serves one thread at a time.
class VideoReader {
public:
    struct Options {
        // Threads FFmpeg decodes on (frame threads where the codec has them): 0 chooses them
        // from the cores this program may use (decodingThreads()); 1 decodes on the thread
        // that reads. Frame threads keep that many frames in flight: they pay for playing, not
        // for taking one frame.
        int threads = 0;
        FourthByte fourthByte = FourthByte::Zero;  // of 32-bit frames
    };

    static Result<std::unique_ptr<VideoReader>> open(const std::string& path);
    static Result<std::unique_ptr<VideoReader>> open(const std::string& path, const Options& options);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // The size frames come in: the shown size, turned.
    int width() const { return m_shape.width; }
    int height() const { return m_shape.height; }
    // The clockwise turn (0, 90, 180 or 270 degrees) that stands the stored pictures upright.
    int turn() const { return m_shape.turn; }
    const FrameShape& shape() const { return m_shape; }
    // The stored pictures' size.
    int storedWidth() const { return m_storedWidth; }
    int storedHeight() const { return m_storedHeight; }
    double duration() const { return m_duration; }   // seconds; 0 when the file does not say
    FrameRate frameRate() const { return m_rate; }   // the stream's average; invalid when unknown
    const std::string& codecName() const { return m_codecName; }

    // The next frame in time-stamp order. True with a frame, false at the end of the video;
    // an error when the file cannot be read on.
    template <typename Pixel>
    Result<bool> next(VideoFrame<Pixel>& frame);

    // The frame that shows at the given time: the last one whose time stamp is not after it
    // (the first frame for earlier times, the last for times past the end). next() then goes
    // on with the frame after it. False only for a video without frames.
    template <typename Pixel>
    Result<bool> frameAt(double seconds, VideoFrame<Pixel>& frame);

    // Back to the first frame (videos that loop).
    Status rewind();

    // The decoding threads chosen for a program that may use so many cores: one core is left
    // to the threads that convert and show the frames where there are three or more; on two
    // the decoder takes both, since converting and showing wait for its pictures anyway.
    static int decodingThreads(int cores);
    static int decodingThreads();  // for platform::usableCores()

    // For a player that converts on a thread of its own (FrameConverter): the next picture as
    // the decoder gives it, and when it shows, in the order and up to the end next() has.
    Result<bool> nextPicture(ffmpeg::FramePtr& picture, double& seconds);

private:
    VideoReader() = default;

    Result<bool> decodeNext();
    Result<bool> seekBefore(int64_t target);
    Status seekTicks(int64_t ticks);
    int64_t ticksOf(const AVFrame* frame);
    template <typename Pixel>
    Status convert(const AVFrame* source, VideoFrame<Pixel>& frame);

    double secondsOf(const AVFrame* frame) const;

    ffmpeg::DecodingStream m_source;
    FrameConverter m_converter;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_frame;    // the frame decodeNext() gave
    ffmpeg::FramePtr m_shown;    // frameAt's best match while it looks further
    int64_t m_lastTicks = 0;     // for frames without time stamps
    int64_t m_frameTicks = 1;    // one frame's length in ticks, for the same
    bool m_haveLast = false;
    bool m_pending = false;      // m_frame holds a frame that next() has not handed out yet
    bool m_draining = false;     // the demuxer ended; the decoder gives what it still holds
    FrameShape m_shape;
    int m_storedWidth = 0;
    int m_storedHeight = 0;
    double m_duration = 0.0;
    FrameRate m_rate;
    std::string m_codecName;
};

}  // namespace platform
