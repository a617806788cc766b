#include "platform/media/MediaFile.h"

#include <atomic>

#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"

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

void setDefaultLogLevel()
{
    // FFmpeg's own default also prints its notes and warnings about every odd file.
    if (!g_logLevelSet.exchange(true))
        av_log_set_level(AV_LOG_ERROR);
}

}  // namespace ffmpeg

}  // namespace platform
