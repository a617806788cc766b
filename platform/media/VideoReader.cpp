#include "platform/media/VideoReader.h"

#include <algorithm>
#include <cmath>

#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"

namespace platform {

namespace {

template <typename Pixel>
constexpr AVPixelFormat kOutputFormat = sizeof(Pixel) == 4 ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_RGB565;

// Rows padded to 64 bytes of 32-bit pixels, which the scaler writes fastest.
constexpr int paddedStride(int width) { return (width + 15) & ~15; }

// Times asked for are clamped to what a video can hold (about four months).
constexpr double kLongestSeconds = 1e7;

}  // namespace

VideoReader::~VideoReader() = default;

Result<std::unique_ptr<VideoReader>> VideoReader::open(const std::string& path)
{
    Result<ffmpeg::DecodingStream> opened = ffmpeg::openBestStream(path, ffmpeg::StreamKind::Pictures);
    if (!opened)
        return fail(opened.error());
    std::unique_ptr<VideoReader> reader(new VideoReader);
    reader->m_source = std::move(opened.value());
    AVFormatContext* in = reader->m_source.input.get();
    AVStream* stream = in->streams[reader->m_source.index];
    const AVRational rate = av_guess_frame_rate(in, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) {
        reader->m_rate = {rate.num, rate.den};
        reader->m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
    }
    reader->m_width = reader->m_source.codec->width;
    reader->m_height = reader->m_source.codec->height;
    reader->m_duration = ffmpeg::streamDurationSeconds(in, stream);
    reader->m_codecName = avcodec_get_name(stream->codecpar->codec_id);
    reader->m_packet = ffmpeg::makePacket();
    reader->m_frame = ffmpeg::makeFrame();
    reader->m_shown = ffmpeg::makeFrame();
    if (!reader->m_packet || !reader->m_frame || !reader->m_shown)
        return fail("out of memory");
    return reader;
}

template <typename Pixel>
Result<bool> VideoReader::next(VideoFrame<Pixel>& frame)
{
    if (!m_pending) {
        Result<bool> got = decodeNext();
        if (!got || !*got)
            return got;
    }
    m_pending = false;
    if (Status converted = convert(m_frame.get(), frame); !converted)
        return fail(converted.error());
    return true;
}

template <typename Pixel>
Result<bool> VideoReader::frameAt(double seconds, VideoFrame<Pixel>& frame)
{
    seconds = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kLongestSeconds);
    // The tick the time falls in; a time a hair below a tick (2.0 arrived at as 1.9999999) is on it.
    const double ticks = std::floor(seconds / m_source.timeBase + 1e-4);
    const int64_t target = ffmpeg::addTicks(m_source.startTicks, int64_t(std::min(ticks, 1e18)));
    Result<bool> got = seekBefore(target);
    if (!got || !*got)
        return got;

    // Decode on from there, keeping the latest frame not after the target.
    av_frame_unref(m_shown.get());
    av_frame_move_ref(m_shown.get(), m_frame.get());
    while (m_shown->pts < target) {
        got = decodeNext();
        if (!got)
            return got;
        if (!*got)
            break;
        if (m_frame->pts > target) {
            m_pending = true;  // next() starts here
            break;
        }
        av_frame_unref(m_shown.get());
        av_frame_move_ref(m_shown.get(), m_frame.get());
    }
    if (Status converted = convert(m_shown.get(), frame); !converted)
        return fail(converted.error());
    return true;
}

// Seeks so that the first frame decoded (left in m_frame) is not after the target, unless the
// video starts later. Demuxers seek to the key frame before a time, but some (MP4) go by the
// decoding time, whose key frame can show after frames stored behind it: then it backs off.
Result<bool> VideoReader::seekBefore(int64_t target)
{
    int64_t from = target;
    int64_t step = std::max<int64_t>(1, std::llround(1.0 / m_source.timeBase));  // a second
    for (;;) {
        if (Status sought = seekTicks(from); !sought)
            return fail(sought.error());
        Result<bool> got = decodeNext();
        if (!got)
            return got;
        const bool atStart = from <= m_source.startTicks;
        if ((*got && m_frame->pts <= target) || atStart)
            return got;
        from = std::max(m_source.startTicks, ffmpeg::addTicks(from, -step));
        step = ffmpeg::addTicks(step, step);
    }
}

Status VideoReader::rewind() { return seekTicks(m_source.startTicks); }

Result<bool> VideoReader::decodeNext()
{
    for (;;) {
        const int r = avcodec_receive_frame(m_source.codec.get(), m_frame.get());
        if (r == 0) {
            m_frame->pts = ticksOf(m_frame.get());
            return true;
        }
        if (r == AVERROR_EOF)
            return false;
        if (r != AVERROR(EAGAIN))
            return fail("cannot decode the video: " + ffmpeg::errorText(r));
        if (m_draining)
            return false;
        if (Status fed = ffmpeg::feedDecoder(m_source, m_packet.get(), m_draining); !fed)
            return fail(fed.error());
    }
}

Status VideoReader::seekTicks(int64_t ticks)
{
    AVFormatContext* in = m_source.input.get();
    // Files without an index may refuse a seek by time; the start by bytes is the last resort.
    if (av_seek_frame(in, m_source.index, ticks, AVSEEK_FLAG_BACKWARD) < 0
        && av_seek_frame(in, m_source.index, m_source.startTicks, AVSEEK_FLAG_BACKWARD) < 0
        && av_seek_frame(in, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return fail("cannot seek in the video");
    avcodec_flush_buffers(m_source.codec.get());
    m_draining = false;
    m_pending = false;
    m_haveLast = false;
    return {};
}

int64_t VideoReader::ticksOf(const AVFrame* frame)
{
    int64_t ticks = frame->best_effort_timestamp;
    if (ticks == AV_NOPTS_VALUE)
        ticks = frame->pts;
    if (ticks == AV_NOPTS_VALUE)
        ticks = m_haveLast ? ffmpeg::addTicks(m_lastTicks, m_frameTicks) : m_source.startTicks;
    m_lastTicks = ticks;
    m_haveLast = true;
    return ticks;
}

template <typename Pixel>
Status VideoReader::convert(const AVFrame* source, VideoFrame<Pixel>& frame)
{
    const int w = source->width;
    const int h = source->height;
    if (!frameSizeAllowed(w, h))
        return fail("video frame too large: " + std::to_string(w) + " x " + std::to_string(h));
    bool jpegRange = false;
    const AVPixelFormat format = ffmpeg::withoutJpegRange(static_cast<AVPixelFormat>(source->format), jpegRange);
    // A scaler is made for one conversion and kept while frames keep it. (FFmpeg's cached
    // context is no help here: it rebuilds itself for the formats it rewrites inside, and a
    // rebuilt one can sit at the freed one's address, so nobody could tell it was new.)
    const ScalerKey key{w, h, format, kOutputFormat<Pixel>};
    if (!m_scaler || key != m_scalerKey) {
        m_scaler.reset(sws_getContext(w, h, format, w, h, kOutputFormat<Pixel>, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr));
        if (!m_scaler) {
            const char* name = av_get_pix_fmt_name(format);
            return fail(std::string("cannot convert video pictures of format ") + (name ? name : "?"));
        }
        m_scalerKey = key;
        m_colourSpace = -1;  // a new scaler knows nothing of the stream's colours yet
    }
    const int fullRange = jpegRange || source->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (int(source->colorspace) != m_colourSpace || fullRange != m_colourRange) {
        // The scaler assumes BT.601 and limited range unless told what the stream says.
        m_colourSpace = int(source->colorspace);
        m_colourRange = fullRange;
        const int* matrix = sws_getCoefficients(source->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
        // Fails for sources that are RGB already, where there is nothing to set.
        sws_setColorspaceDetails(m_scaler.get(), matrix, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }

    frame.width = w;
    frame.height = h;
    frame.stride = paddedStride(w);
    frame.pixels.resize(size_t(frame.stride) * size_t(h));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    const int lines[4] = {frame.stride * int(sizeof(Pixel)), 0, 0, 0};
    if (sws_scale(m_scaler.get(), source->data, source->linesize, 0, h, planes, lines) != h)
        return fail("cannot convert a video picture");
    if constexpr (sizeof(Pixel) == 4) {
        for (int y = 0; y < h; ++y) {
            Pixel* row = frame.row(y);
            for (int x = 0; x < w; ++x)
                row[x] &= 0x00FFFFFFu;
        }
    }
    frame.seconds = (double(source->pts) - double(m_source.startTicks)) * m_source.timeBase;
    return {};
}

template Result<bool> VideoReader::next(VideoFrame32&);
template Result<bool> VideoReader::next(VideoFrame565&);
template Result<bool> VideoReader::frameAt(double, VideoFrame32&);
template Result<bool> VideoReader::frameAt(double, VideoFrame565&);

}  // namespace platform
