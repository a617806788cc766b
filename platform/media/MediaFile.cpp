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
