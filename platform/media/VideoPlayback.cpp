#include "platform/media/VideoPlayback.h"

#include <algorithm>
#include <cmath>

#include "platform/Services.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/VideoReader.h"

namespace platform {

namespace {

constexpr double kDueSlack = 1e-6;

}  // namespace

Result<std::unique_ptr<VideoPlayback>> VideoPlayback::open(const std::string& path)
{
    return open(path, Options{});
}

Result<std::unique_ptr<VideoPlayback>> VideoPlayback::open(const std::string& path, const Options& options)
{
    Result<std::unique_ptr<VideoReader>> reader = VideoReader::open(path);
    if (!reader)
        return fail(reader.error());
    std::unique_ptr<VideoPlayback> playback(new VideoPlayback);
    playback->m_reader = std::move(reader.value());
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
    m_roomForFrames.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    if (m_sound)
        m_sound->stop();
}

double VideoPlayback::clockNow() const { return Services::clock().counterSeconds(); }

void VideoPlayback::start()
{
    if (!m_worker.joinable())
        m_worker = std::thread([this] { decode(); });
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
        VideoFrame32 frame;
        {
            std::unique_lock lock(m_mutex);
            m_roomForFrames.wait(lock, [&] { return m_stop || int(m_queue.size()) < m_depth; });
            if (m_stop)
                return;
            if (!m_spare.empty()) {
                frame = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        Result<bool> got = m_reader->next(frame);
        std::lock_guard lock(m_mutex);
        if (!got || !got.value()) {
            if (!got)
                m_error = got.error();
            m_decodingDone = true;
            return;
        }
        m_queue.push_back(std::move(frame));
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
    m_roomForFrames.notify_all();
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
