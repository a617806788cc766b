#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaInput.h"

namespace platform {

// Decodes the sound of a media file (only its sound, when it also holds pictures) into
// signed 16-bit samples, channels interleaved: mono stays mono, everything else becomes
// stereo. One decoder serves one thread at a time.
class AudioDecoder {
public:
    static Result<std::unique_ptr<AudioDecoder>> open(const std::string& path);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    double duration() const { return m_duration; }  // seconds; 0 when the file does not say

    // Fills out with up to out.size() / channels() sample frames and returns how many it
    // gave; fewer only at the end of the sound, 0 after it.
    Result<size_t> read(std::span<int16_t> out);

    // The next read() starts at this time.
    Status seek(double seconds);

private:
    AudioDecoder() = default;

    Result<bool> decodeMore();
    Status append(const AVFrame* frame);
    Status flushResampler();

    // The resampler goes before the input it reads from.
    ffmpeg::DecodingStream m_source;
    ffmpeg::SwrPtr m_resampler;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_frame;
    std::vector<int16_t> m_pending;  // resampled, not yet read
    size_t m_pendingOffset = 0;      // in samples
    double m_skipUntil = -1.0;       // after a seek: drop what lies before this time
    bool m_draining = false;
    int m_inRate = 0;                // what the resampler was set up for
    int m_inFormat = -1;
    int m_inChannels = 0;
    uint64_t m_inMask = 0;
    bool m_ended = false;
    int m_rate = 0;
    int m_channels = 0;
    double m_duration = 0.0;
};

}  // namespace platform
