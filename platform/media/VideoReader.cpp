#include "platform/media/VideoReader.h"

#include <algorithm>
#include <cmath>

#include "platform/Parallel.h"
#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"

namespace platform {

namespace {

// Times asked for are clamped to what a video can hold (about four months).
constexpr double kLongestSeconds = 1e7;
// Sample aspect ratios beyond this either way are damaged values, not a screen's shape.
constexpr double kWidestSampleAspect = 8.0;

// The clockwise quarter turns the display matrix asks for, in degrees; 0 without one.
int turnOf(const AVStream* stream)
{
    const int32_t* matrix = ffmpeg::displayMatrix(stream);
    if (!matrix)
        return 0;
    // FFmpeg gives the turn counter-clockwise; a matrix that is no turn gives NaN.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise))
        return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

// The size the stored pictures show at: stretched sideways by their sample aspect ratio, made
// smaller (keeping that shape) when it would pass the frame limits, then turned.
FrameShape shapeOf(AVFormatContext* in, AVStream* stream, int width, int height)
{
    FrameShape shape{width, height, turnOf(stream)};
    const AVRational aspect = av_guess_sample_aspect_ratio(in, stream, nullptr);
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
        const double stretch = av_q2d(aspect);
        if (stretch >= 1.0 / kWidestSampleAspect && stretch <= kWidestSampleAspect)
            shape.width = std::max(1, int(std::lround(width * stretch)));
    }
    if (!frameSizeAllowed(shape.width, shape.height)) {
        const FrameSize allowed = shrunkToFit(shape.width, shape.height, kMaxPictureSide, kMaxPictureSide);
        const double area = double(allowed.width) * double(allowed.height);
        const double byPixels = area > double(kMaxFramePixels) ? std::sqrt(double(kMaxFramePixels) / area) : 1.0;
        shape.width = std::max(1, int(allowed.width * byPixels));
        shape.height = std::max(1, int(allowed.height * byPixels));
    }
    if (shape.turn == 90 || shape.turn == 270)
        std::swap(shape.width, shape.height);
    return shape;
}

}  // namespace

VideoReader::~VideoReader() = default;

int VideoReader::decodingThreads(int cores) { return cores <= 2 ? std::max(1, cores) : cores - 1; }

int VideoReader::decodingThreads() { return decodingThreads(usableCores()); }

Result<std::unique_ptr<VideoReader>> VideoReader::open(const std::string& path) { return open(path, Options{}); }

Result<std::unique_ptr<VideoReader>> VideoReader::open(const std::string& path, const Options& options)
{
    const int threads = options.threads > 0 ? options.threads : decodingThreads();
    Result<ffmpeg::DecodingStream> opened = ffmpeg::openBestStream(path, ffmpeg::StreamKind::Pictures, threads);
    if (!opened)
        return fail(opened.error());
    std::unique_ptr<VideoReader> reader(new VideoReader);
    reader->m_converter = FrameConverter(options.fourthByte);
    reader->m_source = std::move(opened.value());
    AVFormatContext* in = reader->m_source.input.get();
    AVStream* stream = in->streams[reader->m_source.index];
    const AVRational rate = av_guess_frame_rate(in, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) {
        reader->m_rate = {rate.num, rate.den};
        reader->m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
    }
    reader->m_storedWidth = reader->m_source.codec->width;
    reader->m_storedHeight = reader->m_source.codec->height;
    reader->m_shape = shapeOf(in, stream, reader->m_storedWidth, reader->m_storedHeight);
    reader->m_converter.setShape(reader->m_shape);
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

Result<bool> VideoReader::nextPicture(ffmpeg::FramePtr& picture, double& seconds)
{
    if (!m_pending) {
        Result<bool> got = decodeNext();
        if (!got || !*got)
            return got;
    }
    m_pending = false;
    if (!picture && !(picture = ffmpeg::makeFrame()))
        return fail("out of memory");
    av_frame_unref(picture.get());
    av_frame_move_ref(picture.get(), m_frame.get());
    seconds = secondsOf(picture.get());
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
    if (Status converted = m_converter.convert(source, frame); !converted)
        return converted;
    frame.seconds = secondsOf(source);
    return {};
}

double VideoReader::secondsOf(const AVFrame* frame) const
{
    return (double(frame->pts) - double(m_source.startTicks)) * m_source.timeBase;
}

template Result<bool> VideoReader::next(VideoFrame32&);
template Result<bool> VideoReader::next(VideoFrame565&);
template Result<bool> VideoReader::frameAt(double, VideoFrame32&);
template Result<bool> VideoReader::frameAt(double, VideoFrame565&);

}  // namespace platform
