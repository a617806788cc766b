#pragma once

// The one header that includes FFmpeg, and the one place that knows how its versions differ.
// Only sources of the platform layer include it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The channel-layout interface (AVChannelLayout, swr_alloc_set_opts2) came with FFmpeg 5.1.
#if LIBAVUTIL_VERSION_INT < AV_VERSION_INT(57, 24, 100) || LIBSWRESAMPLE_VERSION_INT < AV_VERSION_INT(4, 5, 100)
#error "Quorvane needs FFmpeg 5.1 or later"
#endif

namespace platform::ffmpeg {

// FFmpeg's AV_TIME_BASE_Q is a C compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// How long a decoded frame shows, in its stream's time base (0 when the stream does not say).
inline int64_t frameDuration(const AVFrame* frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

// Custom output callbacks take a const buffer from libavformat 61 on.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioWriteBuffer = const uint8_t*;
#else
using AvioWriteBuffer = uint8_t*;
#endif

// A stream's display matrix (the turn a phone records for a video held upright), or null. Stream
// side data moved into the codec parameters with FFmpeg 6.1.
inline const int32_t* displayMatrix(const AVStream* stream)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
    const AVPacketSideData* data = av_packet_side_data_get(stream->codecpar->coded_side_data,
                                                           stream->codecpar->nb_coded_side_data,
                                                           AV_PKT_DATA_DISPLAYMATRIX);
    return data && data->size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data->data) : nullptr;
#else
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data) : nullptr;
#endif
}

// Room for a display matrix in a stream about to be written; null when memory ran out.
inline int32_t* newDisplayMatrix(AVStream* stream)
{
    constexpr size_t kSize = 9 * sizeof(int32_t);
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
    AVPacketSideData* data = av_packet_side_data_new(&stream->codecpar->coded_side_data,
                                                     &stream->codecpar->nb_coded_side_data,
                                                     AV_PKT_DATA_DISPLAYMATRIX, kSize, 0);
    return data ? reinterpret_cast<int32_t*>(data->data) : nullptr;
#else
    return reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, kSize));
#endif
}

// MJPEG wants full-range YUV; its encoder takes the "J" formats in every version we build with.
constexpr AVPixelFormat kJpegPixelFormat = AV_PIX_FMT_YUVJ420P;

// The scaler warns about the deprecated "J" formats: it gets the plain layout and the full
// range instead. Returns the format to hand the scaler; fullRange is set for "J" formats.
inline AVPixelFormat withoutJpegRange(AVPixelFormat format, bool& fullRange)
{
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = false; return format;
    }
}

}  // namespace platform::ffmpeg
