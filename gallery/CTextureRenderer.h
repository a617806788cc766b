#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "imaging/Img32.h"

namespace platform {
class VideoReader;
}

// Plays a video into a picture frame's texture. A worker thread decodes the frames through the
// media layer and, at each frame's time, copies it under the frame's video lock into a picture
// that the interface thread uploads (under the same lock) before it draws the frame. Rows are
// stored as a bottom-up sample delivers them, last row first; the frame's texture coordinates
// turn them upright. At the end the video waits until the interface thread starts it again.
class CTextureRenderer {
public:
    // The file opened and playing; null when it cannot be read as a video.
    static std::unique_ptr<CTextureRenderer> Play(const std::string& path, std::mutex& videoLock);
    ~CTextureRenderer();
    CTextureRenderer(const CTextureRenderer&) = delete;
    CTextureRenderer& operator=(const CTextureRenderer&) = delete;

    int videoWidth() const { return m_width; }
    int videoHeight() const { return m_height; }

    // With the video lock held: the newest frame when one arrived since the last call.
    const Img32* TakeFrame();
    // Without the lock: when the video has ended, starts it again from its first frame.
    void CheckEvents();
    // Stops the worker; waits for it.
    void Stop();

    // The size of texture a video needs: its own, or with a device that takes only powers of two
    // the smallest powers of two (from 2 up) not below it.
    static void TextureSize(int width, int height, bool powersOfTwo, int& textureWidth, int& textureHeight);

private:
    CTextureRenderer(std::unique_ptr<platform::VideoReader> reader, std::mutex& videoLock);
    void Work();

    std::unique_ptr<platform::VideoReader> m_reader;
    std::mutex& m_videoLock;
    // Written by the worker under m_videoLock, read by the interface thread under it.
    Img32 m_frame;
    bool m_fresh = false;

    // The worker's own state, under m_stateLock.
    std::mutex m_stateLock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_completed = false;
    bool m_restart = false;

    int m_width = 0;
    int m_height = 0;
    std::thread m_worker;  // last: it starts once everything above exists
};
