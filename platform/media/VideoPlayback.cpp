/*
 * Plays a video by decoding ahead on worker threads and handing out each frame when a clock says
 * it is due. start() launches either a decoder thread that fills m_pictures and a converter thread
 * that turns them into frames in m_queue (with more than one core), or a single thread that does
 * both. The caller then polls takeDue, which gives back the latest due frame and recycles spent
 * frames into m_spare for reuse. m_mutex guards the queues, m_wanted, m_error and the end flags;
 * m_workChanged wakes the workers and m_frameDecoded wakes waitForNext. The clock is m_base, plus
 * the time since m_startedAt while running.
 */
#include "platform/media/VideoPlayback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Parallel.h"
#include "platform/Services.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/VideoReader.h"

namespace platform {

namespace {

// Added to the clock in takeDue so that rounding in time stamps never holds a frame back.
constexpr double kDueSlack = 1e-6;
// Decoded pictures waiting for the converter: enough to keep both workers busy.
constexpr size_t kPicturesAhead = 2;

}  // namespace

Result<std::unique_ptr<VideoPlayback>> VideoPlayback::open(const std::string& path)
{
    return open(path, Options{});
}

Result<std::unique_ptr<VideoPlayback>> VideoPlayback::open(const std::string& path, const Options& options)
{
    // Values of 0 or less pick the defaults.
    const int cores = options.cores > 0 ? options.cores : usableCores();
    const int threads = options.threads > 0 ? options.threads : VideoReader::decodingThreads(cores);
    Result<std::unique_ptr<VideoReader>> reader =
        VideoReader::open(path, VideoReader::Options{.threads = threads, .fourthByte = options.fourthByte});
    if (!reader)
        return fail(reader.error());
    std::unique_ptr<VideoPlayback> playback(new VideoPlayback);
    playback->m_reader = std::move(reader.value());
    playback->m_converter = FrameConverter(options.fourthByte);
    playback->m_fourthByte = options.fourthByte;
    // A separate converter thread only when more than one core is usable.
    playback->m_convertApart = cores > 1;
    playback->m_shape = playback->m_reader->shape();
    // Frames start at the file's own shape until fitInside or setFrameSize changes it.
    playback->m_wanted = playback->m_shape;
    playback->m_duration = playback->m_reader->duration();
    playback->m_rate = playback->m_reader->frameRate();
    // Bounds both m_queue and m_spare.
    playback->m_depth = std::clamp(options.queueDepth, 1, 64);
    const double from = std::isnan(options.from) ? 0.0 : std::clamp(options.from, 0.0, 1e7);
    if (from > 0.0) {
        VideoFrame32 first;
        // Decoded before any thread runs and queued first, so it is the first frame takeDue can
        // hand out; the clock starts at from.
        Result<bool> got = playback->m_reader->frameAt(from, first);
        if (!got)
            return fail(got.error());
        if (*got)
            playback->m_queue.push_back(std::move(first));
        playback->m_base = from;
    }
    if (options.sound) {
        // A file without sound plays silent.
        if (Result<std::unique_ptr<AudioPlayer>> sound = AudioPlayer::open(path))
            playback->m_sound = std::move(sound.value());
        // The sound is moved only when it opened.
        if (playback->m_sound && from > 0.0)
            playback->m_sound->seek(from);
    }
    return playback;
}

VideoPlayback::~VideoPlayback()
{
    {
        // Set under the mutex, so a worker checking its wait condition cannot miss it.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workChanged.notify_all();
    // The workers are joined before any member they use is destroyed.
    if (m_decoder.joinable())
        m_decoder.join();
    if (m_converterThread.joinable())
        m_converterThread.join();
    if (m_sound)
        m_sound->stop();
}

double VideoPlayback::clockNow() const { return Services::clock().counterSeconds(); }

void VideoPlayback::start()
{
    // Threads start on the first call only; later calls only resume the clock and sound.
    if (!m_decoder.joinable()) {
        if (m_convertApart) {
            m_decoder = std::thread([this] { decode(); });
            m_converterThread = std::thread([this] { convert(); });
        } else {
            m_decoder = std::thread([this] { decodeAndConvert(); });
        }
    }
    if (m_running)
        return;
    m_startedAt = clockNow();
    m_running = true;
    m_paused = false;
    if (m_sound)
        m_sound->play();
}

void VideoPlayback::pause()
{
    if (!m_running)
        return;
    // The current position is frozen into m_base before the clock stops.
    m_base = position();
    m_running = false;
    m_paused = true;
    if (m_sound)
        m_sound->pause();
}

double VideoPlayback::position() const { return m_running ? m_base + (clockNow() - m_startedAt) : m_base; }

void VideoPlayback::decode()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Pauses while kPicturesAhead pictures are waiting; it also ends once the queue is
            // finished, which a conversion error can cause.
            m_workChanged.wait(lock, [&] { return m_stop || m_decodingDone || m_pictures.size() < kPicturesAhead; });
            if (m_stop || m_decodingDone)
                return;
        }
        Picture next;
        // Decoded outside the lock, so the converter and the caller are not held up.
        Result<bool> got = m_reader->nextPicture(next.picture, next.seconds);
        // An error or the end of the video both end decoding; m_picturesDone then tells the
        // converter no more will come.
        const bool ended = !got || !got.value();
        {
            std::lock_guard lock(m_mutex);
            if (!got)
                m_error = got.error();
            if (ended)
                m_picturesDone = true;
            else
                m_pictures.push_back(std::move(next));
        }
        m_workChanged.notify_all();
        if (ended)
            return;
    }
}

void VideoPlayback::convert()
{
    for (;;) {
        Picture next;
        VideoFrame32 frame;
        {
            std::unique_lock lock(m_mutex);
            m_workChanged.wait(lock, [&] {
                // Waits for room in m_queue and for a picture, or for the decoder to be done.
                return m_stop || (int(m_queue.size()) < m_depth && (!m_pictures.empty() || m_picturesDone));
            });
            if (m_stop)
                return;
            // No picture left and the decoder done: the end. An empty error leaves any error
            // decode stored.
            if (m_pictures.empty()) {
                lock.unlock();
                finishQueue({});
                return;
            }
            next = std::move(m_pictures.front());
            m_pictures.pop_front();
            // A spare frame brings a pixel buffer the conversion can reuse.
            if (!m_spare.empty()) {
                frame = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        // m_pictures shrank, so the decoder may go on.
        m_workChanged.notify_all();  // room for another picture
        const Status converted = convertPicture(next.picture.get(), next.seconds, frame);
        next.picture.reset();  // the decoder's buffer goes back to its pool
        if (!converted) {
            finishQueue(converted.error());  // the decoder stops too
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(frame));
        }
        m_workChanged.notify_all();
        // Wakes waitForNext callers that wait on an empty queue.
        m_frameDecoded.notify_all();
    }
}

void VideoPlayback::decodeAndConvert()
{
    // Kept across turns so the reader can refill the same picture.
    ffmpeg::FramePtr picture;
    for (;;) {
        VideoFrame32 frame;
        {
            std::unique_lock lock(m_mutex);
            m_workChanged.wait(lock, [&] { return m_stop || int(m_queue.size()) < m_depth; });
            if (m_stop)
                return;
            if (!m_spare.empty()) {
                frame = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        double seconds = 0.0;
        Result<bool> got = m_reader->nextPicture(picture, seconds);
        if (!got || !*got) {
            // A false result is the end of the video and is passed as an empty error.
            finishQueue(got ? std::string() : got.error());
            return;
        }
        if (Status converted = convertPicture(picture.get(), seconds, frame); !converted) {
            finishQueue(converted.error());
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(frame));
        }
        m_frameDecoded.notify_all();
    }
}

Status VideoPlayback::convertPicture(const AVFrame* picture, double seconds, VideoFrame32& frame)
{
    FrameShape wanted;
    {
        // Read under the lock, as fitInside and setFrameSize change it from another thread; frames
        // made before a change are refit in takeDue.
        std::lock_guard lock(m_mutex);
        wanted = m_wanted;
    }
    if (!(m_converter.shape() == wanted))
        m_converter.setShape(wanted);
    const Status converted = m_converter.convert(picture, frame);
    // The time is set even when conversion failed.
    frame.seconds = seconds;
    return converted;
}

void VideoPlayback::finishQueue(const std::string& error)
{
    {
        std::lock_guard lock(m_mutex);
        if (!error.empty())
            m_error = error;
        // Ends the workers' waits and makes takeDue report Ended once the queue is empty.
        m_decodingDone = true;
    }
    m_workChanged.notify_all();
    m_frameDecoded.notify_all();
}

void VideoPlayback::fitInside(int boxWidth, int boxHeight)
{
    // The file's 1920 x 1080 in an 800 x 600 box: 1920 * 600 >= 1080 * 800, so the width is 800
    // and the height is (1080 * 800 * 2 + 1920) / 3840 = 450.
    const FrameSize size = shrunkToFit(m_shape.width, m_shape.height, boxWidth, boxHeight);
    std::lock_guard lock(m_mutex);
    m_wanted = FrameShape{size.width, size.height, m_shape.turn};
}

void VideoPlayback::setFrameSize(int width, int height)
{
    // A width or height of 0 or less means the file's own size; otherwise each side is capped at
    // kMaxPictureSide, and the shape is not kept.
    const bool own = width <= 0 || height <= 0;
    const FrameShape wanted{own ? m_shape.width : std::min(width, kMaxPictureSide),
                            own ? m_shape.height : std::min(height, kMaxPictureSide), m_shape.turn};
    std::lock_guard lock(m_mutex);
    m_wanted = wanted;
}

void VideoPlayback::refit(VideoFrame32& frame)
{
    const FrameSize wanted = frameSize();
    if (frame.empty() || wanted.width <= 0 || wanted.height <= 0
        || (frame.width == wanted.width && frame.height == wanted.height))
        return;
    // Resized into m_resized and swapped, so the frame's old buffer becomes the next resize
    // target; if resizing fails the frame stays as it was.
    if (FrameConverter::resize(frame, wanted.width, wanted.height, m_resized, m_fourthByte))
        std::swap(frame, m_resized);
}

FrameSize VideoPlayback::frameSize() const
{
    std::lock_guard lock(m_mutex);
    return {m_wanted.width, m_wanted.height};
}

VideoPlayback::Take VideoPlayback::takeDue(VideoFrame32& frame)
{
    // Time stamps are fractions of a time base; a clock that reads the same time by another
    // sum must not miss them by a rounding.
    const double now = position() + kDueSlack;
    std::unique_lock lock(m_mutex);
    if (m_queue.empty())
        return m_decodingDone ? Take::Ended : Take::Wait;
    if (m_queue.front().seconds > now)
        return Take::Wait;
    // The latest frame that is due; the ones before it came too late to be seen.
    while (m_queue.size() > 1 && m_queue[1].seconds <= now) {
        // Dropped frames become spares while there is room; the rest are freed.
        if (int(m_spare.size()) < m_depth)
            m_spare.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    // The caller's previous frame is taken back as a spare when it has pixels.
    if (!frame.pixels.empty() && int(m_spare.size()) < m_depth)
        m_spare.push_back(std::move(frame));
    frame = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    // The queue shrank, so the workers may go on.
    m_workChanged.notify_all();
    // A frame made before the size changed is scaled here; it is one of a few.
    refit(frame);
    return Take::Frame;
}

double VideoPlayback::secondsToNext() const
{
    const double now = position();
    std::lock_guard lock(m_mutex);
    // 0 also after the end, when the queue stays empty.
    if (m_queue.empty())
        return 0.0;
    return std::max(0.0, m_queue.front().seconds - now);
}

void VideoPlayback::waitForNext(double longestSeconds) const
{
    // Zero, negative and NaN waits return at once.
    if (!(longestSeconds > 0.0))
        return;
    const auto longest = std::chrono::duration<double>(longestSeconds);
    std::unique_lock lock(m_mutex);
    if (m_queue.empty()) {
        // An empty queue waits for the next frame, the end or a stop, no longer than
        // longestSeconds.
        m_frameDecoded.wait_for(lock, longest, [&] { return !m_queue.empty() || m_decodingDone || m_stop; });
        return;
    }
    const double due = m_queue.front().seconds;
    lock.unlock();
    // Otherwise it sleeps until the front frame is due, capped at longestSeconds, with the lock
    // released.
    const double wait = std::min(longestSeconds, due - position());
    if (wait > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void VideoPlayback::recycle(VideoFrame32&& frame)
{
    // Frames without pixels bring no buffer worth keeping.
    if (frame.pixels.empty())
        return;
    std::lock_guard lock(m_mutex);
    if (int(m_spare.size()) < m_depth)
        m_spare.push_back(std::move(frame));
}

std::string VideoPlayback::error() const
{
    std::lock_guard lock(m_mutex);
    // Copied under the lock, as the workers may set it at any time.
    return m_error;
}

}  // namespace platform
