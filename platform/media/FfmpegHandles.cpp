/*
 * Hands each FFmpeg object to the library's own free function when its owning pointer lets go.
 */
#include "platform/media/FfmpegHandles.h"

#include "platform/media/FfmpegCompat.h"

namespace platform::ffmpeg {

void InputContextDeleter::operator()(AVFormatContext* context) const { avformat_close_input(&context); }

void OutputContextDeleter::operator()(AVFormatContext* context) const { avformat_free_context(context); }

void CodecContextDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }

void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void SwsDeleter::operator()(SwsContext* context) const { sws_freeContext(context); }

void SwrDeleter::operator()(SwrContext* context) const { swr_free(&context); }

// The buffer is freed on its own, because freeing the context does not free it. The null check
// keeps an empty handle from being dereferenced.
void IoContextDeleter::operator()(AVIOContext* context) const
{
    if (context)
        av_freep(&context->buffer);
    avio_context_free(&context);
}

FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }

PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

std::string errorText(int code)
{
    // The buffer is zeroed so it is terminated whatever av_strerror writes into it.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace platform::ffmpeg
