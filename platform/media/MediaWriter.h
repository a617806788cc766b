#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaTypes.h"

namespace platform {

class AtomicFile;

struct MediaWriterSettings {
    enum class Container { Avi, Mp4, Wav };
    enum class VideoCodec { Mjpeg, Mpeg4 };

    Container container = Container::Avi;

    // Pictures: none when the width is 0. Frames follow each other at a constant rate.
    VideoCodec videoCodec = VideoCodec::Mjpeg;
    int width = 0;
    int height = 0;
    FrameRate frameRate{25, 1};
    int quality = 3;      // 1 (best) to 31 (smallest)
    int keyInterval = 12; // MPEG-4: frames from one key frame to the next
    int bFrames = 0;      // MPEG-4: frames stored after the later frame they refer to
    // The shape each stored pixel shows in (wider than high above 1), and the clockwise turn
    // (0, 90, 180 or 270 degrees) a player gives the pictures: MP4 keeps both, AVI neither.
    struct {
        int numerator = 1;
        int denominator = 1;
    } sampleAspect;
    int turn = 0;

    // Sound: none when the sample rate is 0. Signed 16-bit PCM, channels interleaved.
    int sampleRate = 0;
    int channels = 1;
};

// Writes a media file: MJPEG or MPEG-4 video and PCM sound in AVI, MP4 or WAV. The file is
// written aside and takes its name only when finish() succeeds; a writer destroyed before
// that leaves nothing behind.
class MediaWriter {
public:
    static Result<std::unique_ptr<MediaWriter>> create(const std::string& path, const MediaWriterSettings& settings);
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // The next picture; it must have the size the writer was made for.
    Status writeVideo(const VideoFrame32& frame);
    // The next samples, channels interleaved.
    Status writeAudio(std::span<const int16_t> samples);
    // Writes what the encoders still hold and the file's index, then gives the file its name.
    Status finish();

    int videoFramesWritten() const { return int(m_videoFrames); }

private:
    MediaWriter();

    Status addVideoStream(const MediaWriterSettings& settings);
    Status addAudioStream(const MediaWriterSettings& settings);
    Status encode(AVCodecContext* codec, const AVFrame* frame, int streamIndex);
    std::string writeError(int code) const;

    // Destruction order matters: the muxer and codecs go before the I/O context they write
    // into, and that before the file behind it.
    std::unique_ptr<AtomicFile> m_file;
    ffmpeg::IoContextPtr m_io;
    ffmpeg::OutputContextPtr m_output;
    ffmpeg::CodecContextPtr m_video;
    ffmpeg::CodecContextPtr m_audio;
    ffmpeg::SwsPtr m_scaler;
    ffmpeg::FramePtr m_videoFrame;
    ffmpeg::FramePtr m_audioFrame;
    ffmpeg::PacketPtr m_packet;
    int m_videoStream = -1;
    int m_audioStream = -1;
    int64_t m_videoFrames = 0;
    int64_t m_audioSamples = 0;
    bool m_failed = false;
    bool m_finished = false;
};

}  // namespace platform
