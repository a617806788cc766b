/*
 * Tells sound-only media from files with moving pictures, and exports a time span of a sound file.
 * isSoundOnly checks stream types only, without decoding. exportSoundClip decodes from the clamped
 * start with AudioDecoder and passes chunks of up to kChunkFrames sample frames to a sound-only
 * AVI MediaWriter. Between chunks it checks for cancellation and reports progress; it calls
 * finish() only when at least one chunk was written.
 */
#include "platform/media/SoundOnly.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/media/AudioDecoder.h"
#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"
#include "platform/media/MediaWriter.h"

namespace platform {

namespace {

// Upper bound for clip times; NaN becomes 0 in clampedTime.
constexpr double kLongestSeconds = 1e7;
constexpr size_t kChunkFrames = 4096;  // sample frames read and written at a time

// A result carrying only the error; outcome keeps its default.
ClipExportResult failed(std::string error)
{
    ClipExportResult result;
    result.error = std::move(error);
    return result;
}

double clampedTime(double seconds) { return std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kLongestSeconds); }

}  // namespace

bool isSoundOnly(const std::string& path)
{
    Result<ffmpeg::InputContextPtr> input = ffmpeg::openInput(path);
    if (!input)
        return false;
    bool sound = false;
    // The first video stream that is not an attached cover picture decides at once: not
    // sound-only.
    for (unsigned i = 0; i < (*input)->nb_streams; ++i) {
        const AVStream* stream = (*input)->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return false;
        sound = sound || type == AVMEDIA_TYPE_AUDIO;
    }
    return sound;
}

ClipExportResult exportSoundClip(const std::string& source, const std::string& target, double startSeconds,
                                 double endSeconds, const ClipExportCallbacks& callbacks)
{
    Result<std::unique_ptr<AudioDecoder>> opened = AudioDecoder::open(source);
    if (!opened)
        return failed(opened.error());
    AudioDecoder& decoder = **opened;

    const double start = clampedTime(startSeconds);
    double end = clampedTime(endSeconds);
    // A duration of 0 or less is taken as unknown, and the end stays as asked.
    if (decoder.duration() > 0.0)
        end = std::min(end, decoder.duration());
    // Also catches end == start.
    if (!(end > start))
        return failed("the clip is empty");
    if (Status sought = decoder.seek(start); !sought)
        return failed(sought.error());
    // Sample frames the clip should hold: 2.5 s at 44100 Hz is 110250.
    const auto total = size_t(std::llround((end - start) * decoder.sampleRate()));
    if (total == 0)
        return failed("the clip is empty");

    MediaWriterSettings settings;
    settings.container = MediaWriterSettings::Container::Avi;
    settings.sampleRate = decoder.sampleRate();
    settings.channels = decoder.channels();
    Result<std::unique_ptr<MediaWriter>> created = MediaWriter::create(target, settings);
    if (!created)
        return failed(created.error());
    MediaWriter& writer = **created;

    const auto channels = size_t(decoder.channels());
    std::vector<int16_t> samples(kChunkFrames * channels);
    size_t written = 0;
    while (written < total) {
        // Checked before each chunk; returning drops the writer, and its file was never committed.
        if (callbacks.cancelled && callbacks.cancelled()) {
            ClipExportResult result;
            result.outcome = ClipExportResult::Outcome::Cancelled;
            return result;  // the writer takes its unfinished file with it
        }
        // The last chunk is cut so no more than total sample frames are read; got counts sample
        // frames.
        const size_t wanted = std::min(kChunkFrames, total - written);
        Result<size_t> got = decoder.read(std::span<int16_t>(samples.data(), wanted * channels));
        if (!got)
            return failed(got.error());
        if (*got == 0)
            break;  // the sound ended before the clip did
        if (Status put = writer.writeAudio(std::span<const int16_t>(samples.data(), *got * channels)); !put)
            return failed(put.error());
        written += *got;
        // A fraction from 0 to 1 of the expected sample frames.
        if (callbacks.progress)
            callbacks.progress(double(written) / double(total));
    }
    // For example, when the start lies past the end of the sound.
    if (written == 0)
        return failed("the clip holds no sound");
    if (Status finished = writer.finish(); !finished)
        return failed(finished.error());
    ClipExportResult result;
    result.outcome = ClipExportResult::Outcome::Written;
    // Held to the int range.
    result.frames = int(std::min<size_t>(written, size_t(INT32_MAX)));
    return result;
}

}  // namespace platform
