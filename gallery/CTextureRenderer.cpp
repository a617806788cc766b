/*
 * Plays a video on a worker thread. Play opens the reader and builds the renderer with a picture
 * of the video's size, then starts Work. Work decodes each frame, waits until that frame's time
 * (counted from the start or the last rewind), copies it under the shared video lock into m_frame
 * and marks it fresh for TakeFrame. At the end of the stream the worker sets m_completed and
 * sleeps until CheckEvents turns that into m_restart, which rewinds the reader and resets the
 * clock. Stop, which the destructor also runs, joins the worker before the picture is freed.
 */
#include "gallery/CTextureRenderer.h"

#include <chrono>

#include "platform/media/VideoReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts at 2, so a side of 0 or 1 still gives 2. Doubling stops at 1 << 30, so the int cannot
// overflow. For example, 640 gives 1024 and 512 stays 512.
int powerOfTwoAtLeast(int side)
{
    int p = 2;
    while (p < side && p < (1 << 30))
        p *= 2;
    return p;
}

}  // namespace

void CTextureRenderer::TextureSize(int width, int height, bool powersOfTwo, int& textureWidth, int& textureHeight)
{
    textureWidth = powersOfTwo ? powerOfTwoAtLeast(width) : width;
    textureHeight = powersOfTwo ? powerOfTwoAtLeast(height) : height;
}

std::unique_ptr<CTextureRenderer> CTextureRenderer::Play(const std::string& path, std::mutex& videoLock)
{
    auto reader = platform::VideoReader::open(path);
    // A reader that opens but reports a non-positive size is refused, because the picture and the
    // row copy need positive dimensions.
    if (!reader || (*reader)->width() <= 0 || (*reader)->height() <= 0)
        return nullptr;
    std::unique_ptr<CTextureRenderer> renderer(new CTextureRenderer(std::move(reader.value()), videoLock));
    // A renderer whose picture could not be created is dropped before any thread starts, so its
    // destructor's Stop has nothing to join.
    if (!renderer->m_frame.hasPixels())
        return nullptr;
    // The worker holds a raw pointer, which stays valid because the destructor joins the thread
    // before the object goes away.
    renderer->m_worker = std::thread([r = renderer.get()] { r->Work(); });
    return renderer;
}

CTextureRenderer::CTextureRenderer(std::unique_ptr<platform::VideoReader> reader, std::mutex& videoLock)
    : m_reader(std::move(reader)), m_videoLock(videoLock)
{
    m_width = m_reader->width();
    m_height = m_reader->height();
    m_frame.Create(m_width, m_height);
}

CTextureRenderer::~CTextureRenderer()
{
    // Stop comes first because the worker writes into m_frame until it has been joined.
    Stop();
    m_frame.Free();
}

void CTextureRenderer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The flag is set under the state lock, so the worker cannot test the flag and then miss
        // the notify that follows.
        m_stop = true;
    }
    m_wake.notify_all();
    // joinable is false after an earlier Stop or when no thread was started, so a second Stop does
    // nothing.
    if (m_worker.joinable())
        m_worker.join();
}

const Img32* CTextureRenderer::TakeFrame()
{
    if (!m_fresh)
        return nullptr;
    // Clearing the flag hands each decoded frame out once; calls between frames return null.
    m_fresh = false;
    return &m_frame;
}

void CTextureRenderer::CheckEvents()
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // This acts only after the worker has reported the end. The restart is requested under the
        // lock and the notify is sent after the lock is released.
        if (!m_completed)
            return;
        m_completed = false;
        m_restart = true;
    }
    m_wake.notify_all();
}

void CTextureRenderer::Work()
{
    platform::VideoFrame32 frame;
    Clock::time_point start = Clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> state(m_stateLock);
            // During playback the predicate holds at once; the worker only sleeps while the video
            // is completed and no restart has been asked for.
            m_wake.wait(state, [this] { return m_stop || !m_completed || m_restart; });
            if (m_stop)
                return;
            if (m_restart) {
                m_restart = false;
                // The rewind runs without the state lock, so Stop and CheckEvents are not held up
                // by it. A failed rewind ends the worker.
                state.unlock();
                if (!m_reader->rewind())
                    return;
                start = Clock::now();
            }
        }
        const platform::Result<bool> got = m_reader->next(frame);
        if (!got)
            return;  // a file that cannot be read on stops where it is
        // The end of the stream, or a frame whose size differs from the picture's, counts as
        // completion; the loop then sleeps at its top.
        if (!*got || frame.width != m_width || frame.height != m_height) {
            std::lock_guard<std::mutex> state(m_stateLock);
            m_completed = true;
            continue;
        }
        // Wait for the frame's time, waking at once when asked to stop.
        {
            std::unique_lock<std::mutex> state(m_stateLock);
            // frame.seconds is measured from start. For example, a frame at 1.5 s is due 1.5 s
            // after playback began or last rewound.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame.seconds));
            // wait_until returns the predicate: true means a stop was asked for, and false after
            // the timeout means the frame is now due.
            if (m_wake.wait_until(state, due, [this] { return m_stop; }))
                return;
        }
        std::lock_guard<std::mutex> guard(m_videoLock);
        for (int y = 0; y < m_height; ++y) {
            const uint32_t* source = frame.row(y);
            // Decoded row y lands in row m_height - 1 - y, so the first decoded row becomes the
            // picture's last.
            std::copy(source, source + m_width, m_frame.row(m_height - 1 - y));
        }
        m_fresh = true;
    }
}
