/*
 * Writes a clip by walking a timeline of constant frame period from the clip's start and, at each
 * step, writing the source frame that shows at that time. Two frames are held: `current` shows
 * now, and `upcoming` is the next one decoded. Each step first moves on through every upcoming
 * frame whose time stamp has been reached, then writes `current`. Cancellation is asked before
 * each step, and progress is reported after it. Any failing reader or writer call ends the export
 * with that call's error text.
 */
#include "platform/media/ClipExport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/media/MediaWriter.h"
#include "platform/media/VideoReader.h"

namespace platform {

namespace {

constexpr FrameRate kFallbackRate{25, 1};
constexpr double kHighestRate = 240.0;
// Times are clamped to this so the frame count stays small: at most 1e7 seconds times 240 frames
// per second, which is 2.4e9 frames.
constexpr double kLongestSeconds = 1e7;

ClipExportResult failed(std::string error)
{
    ClipExportResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

ClipExportResult exportClip(const std::string& source, const std::string& target, double startSeconds,
                            double endSeconds, const ClipExportCallbacks& callbacks)
{
    Result<std::unique_ptr<VideoReader>> opened = VideoReader::open(source);
    if (!opened)
        return failed(opened.error());
    VideoReader& reader = **opened;

    // std::clamp would hand a NaN back unchanged, so a NaN time counts as the video's start
    // instead.
    double start = std::isnan(startSeconds) ? 0.0 : std::clamp(startSeconds, 0.0, kLongestSeconds);
    double end = std::isnan(endSeconds) ? 0.0 : std::clamp(endSeconds, 0.0, kLongestSeconds);
    // A duration of zero or less is unknown, and then the end is not capped.
    if (reader.duration() > 0.0)
        end = std::min(end, reader.duration());
    // An equal start and end is empty too.
    if (!(end > start))
        return failed("the clip is empty");
    FrameRate rate = reader.frameRate();
    if (!rate.valid() || rate.perSecond() > kHighestRate)
        rate = kFallbackRate;
    const double period = 1.0 / rate.perSecond();
    // At 25 frames per second, a clip from 1.0 to 3.0 seconds gives llround(2.0 / 0.04) = 50
    // frames. A clip shorter than half a period still gets one frame.
    const int64_t count = std::max<int64_t>(1, std::llround((end - start) / period));
    const double tolerance = period / 1000.0;  // time stamps and clip times meet within this

    VideoFrame32 current;
    VideoFrame32 upcoming;
    Result<bool> got = reader.frameAt(start, current);
    if (!got)
        return failed(got.error());
    if (!*got)
        return failed("the video has no pictures");
    got = reader.next(upcoming);
    if (!got)
        return failed(got.error());
    bool haveUpcoming = *got;

    MediaWriterSettings settings;
    settings.container = MediaWriterSettings::Container::Avi;
    settings.videoCodec = MediaWriterSettings::VideoCodec::Mjpeg;
    settings.width = current.width;
    settings.height = current.height;
    settings.frameRate = rate;
    settings.quality = 2;
    Result<std::unique_ptr<MediaWriter>> created = MediaWriter::create(target, settings);
    if (!created)
        return failed(created.error());
    MediaWriter& writer = **created;

    for (int64_t i = 0; i < count; ++i) {
        if (callbacks.cancelled && callbacks.cancelled()) {
            ClipExportResult result;
            result.outcome = ClipExportResult::Outcome::Cancelled;
            return result;  // the writer takes its unfinished file with it
        }
        const double time = start + double(i) * period;
        // For example, at 25 frames per second the step at 1.04 takes an upcoming frame stamped
        // 1.03996, since the tolerance is 0.00004.
        while (haveUpcoming && upcoming.seconds <= time + tolerance) {
            std::swap(current, upcoming);
            got = reader.next(upcoming);
            if (!got)
                return failed(got.error());
            haveUpcoming = *got;
        }
        // The source ended before the clip did: its last frame has had its time.
        if (!haveUpcoming && time >= current.seconds + period - tolerance && i > 0)
            break;
        if (Status written = writer.writeVideo(current); !written)
            return failed(written.error());
        if (callbacks.progress)
            callbacks.progress(double(i + 1) / double(count));
    }
    if (Status finished = writer.finish(); !finished)
        return failed(finished.error());
    ClipExportResult result;
    result.outcome = ClipExportResult::Outcome::Written;
    // This can be fewer than count when the source ends early.
    result.frames = writer.videoFramesWritten();
    return result;
}

}  // namespace platform
