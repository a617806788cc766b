#include "platform/media/MediaFile.h"

#include <atomic>

#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"
#include "platform/media/MediaTypes.h"

namespace platform {

double mediaDuration(const std::string& path)
{
    Result<ffmpeg::InputContextPtr> input = ffmpeg::openInput(path);
    return input ? ffmpeg::durationSeconds(input->get()) : 0.0;
}

namespace {

// A video stream that is no cover picture: with a picture size, or without one yet.
enum class Pictures { None, Sized, Unsized };

Pictures picturesIn(const AVFormatContext* input)
{
    Pictures found = Pictures::None;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (stream->codecpar->width > 0 && stream->codecpar->height > 0)
            return Pictures::Sized;
        found = Pictures::Unsized;
    }
    return found;
}

}  // namespace

bool hasMovingPictures(const std::string& path)
{
    Result<ffmpeg::InputContextPtr> input = ffmpeg::openInput(path, false);
    if (!input || ffmpeg::isStill(input->get()))
        return false;
    Pictures pictures = picturesIn(input->get());
    // A raw stream learns its picture size only from its frames; any bytes at all pass for one
    // by its name, so only frames that decode to a size count.
    if (pictures == Pictures::Unsized && avformat_find_stream_info(input->get(), nullptr) >= 0)
        pictures = picturesIn(input->get());
    return pictures == Pictures::Sized;
}

namespace {

std::atomic<bool> g_logLevelSet{false};

}  // namespace

void setMediaLogQuiet(bool quiet)
{
    g_logLevelSet = true;
    av_log_set_level(quiet ? AV_LOG_QUIET : AV_LOG_ERROR);
}

namespace ffmpeg {

void initialise()
{
    // FFmpeg's own default also prints its notes and warnings about every odd file.
    if (!g_logLevelSet.exchange(true))
        av_log_set_level(AV_LOG_ERROR);
    // Demuxers allocate what a file's headers ask for (a tag of 2 GB in a WAV of a few
    // bytes): no single block may pass the largest picture we would ever decode.
    static const bool capped = [] {
        av_max_alloc(size_t(kMaxFramePixels) * 4);
        return true;
    }();
    (void)capped;
}

}  // namespace ffmpeg

}  // namespace platform
