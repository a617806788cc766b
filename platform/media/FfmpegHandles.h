#pragma once

// Owning pointers for FFmpeg's objects, each with its deleter, so that no error path has to
// remember what to free. Declared against FFmpeg's types without including FFmpeg, so that
// public headers of the media layer can hold them.

#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace platform::ffmpeg {

struct InputContextDeleter {
    void operator()(AVFormatContext* context) const;  // avformat_close_input
};
struct OutputContextDeleter {
    void operator()(AVFormatContext* context) const;  // avformat_free_context; custom I/O is freed by its own owner
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const;
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const;
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const;
};
struct SwsDeleter {
    void operator()(SwsContext* context) const;
};
struct SwrDeleter {
    void operator()(SwrContext* context) const;
};
struct IoContextDeleter {
    void operator()(AVIOContext* context) const;  // frees its buffer too
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;

// Null only when memory ran out.
FramePtr makeFrame();
PacketPtr makePacket();

// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string errorText(int code);

}  // namespace platform::ffmpeg
