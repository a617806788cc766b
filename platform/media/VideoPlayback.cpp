#include "platform/media/VideoPlayback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Services.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/VideoReader.h"

namespace platform {

namespace {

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
    Result<std::unique_ptr<VideoReader>> reader =
        VideoReader::open(path, VideoReader::Options{.threads = options.threads, .fourthByte = options.fourthByte});
    if (!reader)
        return fail(reader.error());
    std::unique_ptr<VideoPlayback> playback(new VideoPlayback);
    playback->m_reader = std::move(reader.value());
    playback->m_converter = FrameConverter(options.fourthByte);
    playback->m_width = playback->m_reader->width();
    playback->m_height = playback->m_reader->height();
    playback->m_duration = playback->m_reader->duration();
    playback->m_rate = playback->m_reader->frameRate();
    playback->m_depth = std::clamp(options.queueDepth, 1, 64);
    const double from = std::isnan(options.from) ? 0.0 : std::clamp(options.from, 0.0, 1e7);
    if (from > 0.0) {
        VideoFrame32 first;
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
        if (playback->m_sound && from > 0.0)
            playback->m_sound->seek(from);
    }
    return playback;
}

VideoPlayback::~VideoPlayback()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workChanged.notify_all();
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
    if (!m_decoder.joinable()) {
        m_decoder = std::thread([this] { decode(); });
        m_converterThread = std::thread([this] { convert(); });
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
            m_workChanged.wait(lock, [&] { return m_stop || m_decodingDone || m_pictures.size() < kPicturesAhead; });
            if (m_stop || m_decodingDone)
                return;
        }
        Picture next;
        Result<bool> got = m_reader->nextPicture(next.picture, next.seconds);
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
                return m_stop || (int(m_queue.size()) < m_depth && (!m_pictures.empty() || m_picturesDone));
            });
            if (m_stop)
                return;
            if (m_pictures.empty()) {
                m_decodingDone = true;
                lock.unlock();
                m_frameDecoded.notify_all();
                return;
            }
            next = std::move(m_pictures.front());
            m_pictures.pop_front();
            if (!m_spare.empty()) {
                frame = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        m_workChanged.notify_all();  // room for another picture
        const Status converted = m_converter.convert(next.picture.get(), frame);
        frame.seconds = next.seconds;
        next.picture.reset();  // the decoder's buffer goes back to its pool
        {
            std::lock_guard lock(m_mutex);
            if (converted) {
                m_queue.push_back(std::move(frame));
            } else {
                m_error = converted.error();
                m_decodingDone = true;  // the decoder stops too
            }
        }
        m_workChanged.notify_all();
        m_frameDecoded.notify_all();
        if (!converted)
            return;
    }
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
        if (int(m_spare.size()) < m_depth)
            m_spare.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    if (!frame.pixels.empty() && int(m_spare.size()) < m_depth)
        m_spare.push_back(std::move(frame));
    frame = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    m_workChanged.notify_all();
    return Take::Frame;
}

double VideoPlayback::secondsToNext() const
{
    const double now = position();
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return 0.0;
    return std::max(0.0, m_queue.front().seconds - now);
}

void VideoPlayback::waitForNext(double longestSeconds) const
{
    if (!(longestSeconds > 0.0))
        return;
    const auto longest = std::chrono::duration<double>(longestSeconds);
    std::unique_lock lock(m_mutex);
    if (m_queue.empty()) {
        m_frameDecoded.wait_for(lock, longest, [&] { return !m_queue.empty() || m_decodingDone || m_stop; });
        return;
    }
    const double due = m_queue.front().seconds;
    lock.unlock();
    const double wait = std::min(longestSeconds, due - position());
    if (wait > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void VideoPlayback::recycle(VideoFrame32&& frame)
{
    if (frame.pixels.empty())
        return;
    std::lock_guard lock(m_mutex);
    if (int(m_spare.size()) < m_depth)
        m_spare.push_back(std::move(frame));
}

std::string VideoPlayback::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

}  // namespace platform
