/*
 * Opens the best sound stream of a file, settles an output rate and channel count, then turns its
 * packets into interleaved signed 16-bit samples held in a buffer that read() hands out. When the
 * buffer is used up, read() calls decodeMore(), which feeds packets to the decoder and passes each
 * decoded frame to append(). append() sets the resampler up again whenever a frame's rate, format
 * or layout changes and, after a seek, drops the samples that lie before the target. seek()
 * flushes the decoder, drops the resampler and clears the buffer; at the end of the stream the
 * resampler's held-back samples are flushed into the buffer before the sound counts as ended.
 */
#include "platform/media/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"

namespace platform {

namespace {

// Sound is played at its own rate within these; outside them it is resampled to 48 kHz.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
// Rates a file may claim at all: the resampler's set-up grows with the ratio of the rates.
constexpr int kLowestSourceRate = 1000;
constexpr int kHighestSourceRate = 768000;

// open() checks the codec's rate against this range and append() checks each frame's rate.
bool sourceRateAllowed(int rate) { return rate >= kLowestSourceRate && rate <= kHighestSourceRate; }
// seek() clamps its target into 0 .. this many seconds.
constexpr double kLongestSeconds = 1e7;

uint64_t maskOf(const AVChannelLayout& layout)
{
    // Only native-order layouts carry a mask; any other order gives 0, so append() compares such
    // layouts by channel count alone.
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

}  // namespace

AudioDecoder::~AudioDecoder() = default;

Result<std::unique_ptr<AudioDecoder>> AudioDecoder::open(const std::string& path)
{
    // Pictures and everything else are skipped by the demuxer.
    Result<ffmpeg::DecodingStream> opened = ffmpeg::openBestStream(path, ffmpeg::StreamKind::Sound);
    if (!opened)
        return fail(opened.error());
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder);
    decoder->m_source = std::move(opened.value());
    AVFormatContext* in = decoder->m_source.input.get();
    const AVStream* stream = in->streams[decoder->m_source.index];
    const int rate = decoder->m_source.codec->sample_rate;
    if (!sourceRateAllowed(rate))
        return fail("unsupported sample rate " + std::to_string(rate));
    // A 4000 Hz file plays at 48000, while a 44100 Hz file stays at 44100; a 500 Hz file was
    // already refused above.
    decoder->m_rate = rate < kLowestRate || rate > kHighestRate ? 48000 : rate;
    // Every count other than 1, including 6, becomes stereo; the resampler mixes it down.
    decoder->m_channels = decoder->m_source.codec->ch_layout.nb_channels == 1 ? 1 : 2;
    decoder->m_duration = ffmpeg::streamDurationSeconds(in, stream);
    decoder->m_packet = ffmpeg::makePacket();
    decoder->m_frame = ffmpeg::makeFrame();
    if (!decoder->m_packet || !decoder->m_frame)
        return fail("out of memory");
    return decoder;
}

Result<size_t> AudioDecoder::read(std::span<int16_t> out)
{
    const size_t channels = size_t(m_channels);
    // Only whole sample frames are filled: with 2 channels and 7 samples of room, at most 3 frames
    // are given and the last sample is left untouched.
    const size_t wanted = out.size() / channels;
    size_t given = 0;
    while (given < wanted) {
        const size_t available = (m_pending.size() - m_pendingOffset) / channels;
        if (available == 0) {
            // Emptying the buffer once it is all read keeps it from growing from one frame to the
            // next.
            m_pending.clear();
            m_pendingOffset = 0;
            if (m_ended)
                break;
            // Its value is not needed: the loop looks at the buffer again, which also covers a
            // frame whose samples were all dropped after a seek, and stops once m_ended is set.
            Result<bool> more = decodeMore();
            if (!more)
                return fail(more.error());
            continue;
        }
        const size_t n = std::min(available, wanted - given);
        std::memcpy(out.data() + given * channels, m_pending.data() + m_pendingOffset, n * channels * sizeof(int16_t));
        m_pendingOffset += n * channels;
        given += n;
    }
    return given;
}

Status AudioDecoder::seek(double seconds)
{
    // NaN becomes 0; -3 becomes 0 and 2e7 becomes 1e7.
    seconds = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kLongestSeconds);
    // With a time base of 1/48000, 2 s lands 96000 ticks past the stream's start.
    const int64_t ticks = ffmpeg::addTicks(m_source.startTicks, std::llround(std::min(seconds / m_source.timeBase, 1e18)));
    AVFormatContext* in = m_source.input.get();
    // The backward flag lands at or before the target; when that fails and the target is 0, a byte
    // seek to the file's start is tried instead.
    if (av_seek_frame(in, m_source.index, ticks, AVSEEK_FLAG_BACKWARD) < 0
        && !(seconds == 0.0 && av_seek_frame(in, -1, 0, AVSEEK_FLAG_BYTE) >= 0))
        return fail("cannot seek in the sound");
    // Without the flush, frames decoded before the seek would still come out.
    avcodec_flush_buffers(m_source.codec.get());
    m_resampler.reset();  // set up again for the next frame, without what it held
    m_pending.clear();
    m_pendingOffset = 0;
    m_draining = false;
    m_ended = false;
    // append() drops the samples that lie before this time.
    m_skipUntil = seconds;
    return {};
}

// Decodes one more frame into the pending samples; false when the sound has ended.
Result<bool> AudioDecoder::decodeMore()
{
    for (;;) {
        const int r = avcodec_receive_frame(m_source.codec.get(), m_frame.get());
        if (r == 0) {
            Status appended = append(m_frame.get());
            av_frame_unref(m_frame.get());
            if (!appended)
                return fail(appended.error());
            return true;
        }
        if (r != AVERROR_EOF && r != AVERROR(EAGAIN))
            return fail("cannot decode the sound: " + ffmpeg::errorText(r));
        // An EAGAIN once the decoder is draining is also taken as the end.
        if (r == AVERROR_EOF || m_draining) {
            m_ended = true;
            if (Status flushed = flushResampler(); !flushed)
                return fail(flushed.error());
            // read() calls this only with an empty buffer, so true here means the flush produced
            // samples.
            return !m_pending.empty();
        }
        if (Status fed = ffmpeg::feedDecoder(m_source, m_packet.get(), m_draining); !fed)
            return fail(fed.error());
    }
}

Status AudioDecoder::append(const AVFrame* frame)
{
    // Empty frames add nothing and leave the resampler as it is.
    if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0)
        return {};
    if (!sourceRateAllowed(frame->sample_rate))
        return fail("unsupported sample rate " + std::to_string(frame->sample_rate));
    // The format may change within a stream: the resampler follows it.
    if (!m_resampler || frame->sample_rate != m_inRate || frame->format != m_inFormat
        || frame->ch_layout.nb_channels != m_inChannels || maskOf(frame->ch_layout) != m_inMask) {
        // The old resampler's held-back samples go into the buffer before it is replaced, so they
        // are not lost.
        if (m_resampler) {
            if (Status flushed = flushResampler(); !flushed)
                return flushed;
        }
        AVChannelLayout inLayout{};
        // A layout of unspecified order is replaced by the default layout for its channel count.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
            return fail("out of memory");
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, m_channels);
        SwrContext* raw = nullptr;
        int r = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, m_rate, &inLayout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        m_resampler.reset(raw);
        if (r < 0 || (r = swr_init(raw)) < 0) {
            m_resampler.reset();
            return fail("cannot convert the sound: " + ffmpeg::errorText(r));
        }
        // These are recorded only after a successful set-up, so a failed one is tried again on the
        // next frame.
        m_inRate = frame->sample_rate;
        m_inFormat = frame->format;
        m_inChannels = frame->ch_layout.nb_channels;
        m_inMask = maskOf(frame->ch_layout);
    }

    // An upper bound on output frames for this input, held-back samples included; the buffer is
    // trimmed to what was made.
    const int room = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (room < 0)
        return fail("cannot convert the sound");
    const size_t before = m_pending.size();
    m_pending.resize(before + size_t(room) * size_t(m_channels));
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + before);
    const int made = swr_convert(m_resampler.get(), &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    if (made < 0) {
        m_pending.resize(before);
        return fail("cannot convert the sound: " + ffmpeg::errorText(made));
    }
    m_pending.resize(before + size_t(made) * size_t(m_channels));

    if (m_skipUntil >= 0.0) {
        // After a seek the demuxer starts at the packet before the target: drop up to it.
        const int64_t ticks = frame->best_effort_timestamp;
        if (ticks == AV_NOPTS_VALUE) {
            m_skipUntil = -1.0;
            return {};
        }
        const double start = (double(ticks) - double(m_source.startTicks)) * m_source.timeBase;
        // With a target of 2.0 s, a frame starting at 1.98 s and a rate of 48000, round(0.02 ×
        // 48000) = 960 frames are dropped, clamped to 0 .. made.
        const auto drop = size_t(std::clamp(std::round((m_skipUntil - start) * m_rate), 0.0, double(made)));
        // Skipping continues while whole frames still lie before the target.
        if (drop < size_t(made))
            m_skipUntil = -1.0;
        // Only this frame's samples, which begin at before, are erased.
        m_pending.erase(m_pending.begin() + std::ptrdiff_t(before),
                        m_pending.begin() + std::ptrdiff_t(before + drop * size_t(m_channels)));
    }
    return {};
}

Status AudioDecoder::flushResampler()
{
    if (!m_resampler)
        return {};
    // No input is passed, so this is room for held-back samples only.
    const int room = swr_get_out_samples(m_resampler.get(), 0);
    if (room <= 0)
        return {};
    const size_t before = m_pending.size();
    m_pending.resize(before + size_t(room) * size_t(m_channels));
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + before);
    const int made = swr_convert(m_resampler.get(), &out, room, nullptr, 0);
    // Only what was made is kept, and nothing is kept on failure.
    m_pending.resize(before + size_t(std::max(made, 0)) * size_t(m_channels));
    if (made < 0)
        return fail("cannot convert the sound: " + ffmpeg::errorText(made));
    return {};
}

}  // namespace platform
