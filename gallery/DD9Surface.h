#pragma once

#include <memory>

#include "platform/gl/GlDevice.h"

class QWindow;

// The gallery's one rendering device: an OpenGL 3.3 core renderer on the gallery window (or,
// for tests and tools, on a surface of its own) that draws every frame at the back-buffer size.
// The device's state choices (culling, depth, blending, mirroring) are made by the world per
// pass; nothing else of the graphics library shows outside this class and the platform layer.
class DD9Surface {
public:
    enum CreateResult { kCreated = 0, kNoRenderer = 1, kNoDevice = 2 };

    DD9Surface() = default;
    virtual ~DD9Surface();
    DD9Surface(const DD9Surface&) = delete;
    DD9Surface& operator=(const DD9Surface&) = delete;

    // A device for the window (null: a surface of its own) at width x height. The full-screen
    // flag is kept for callers that pass it; the gallery's window is maximised, never a mode
    // change.
    int Create(QWindow* window, int width, int height, bool fullScreen);
    void Release();

    platform::gl::GlDevice* device() const { return m_device.get(); }

    int width = 0;
    int height = 0;

private:
    std::unique_ptr<platform::gl::GlDevice> m_device;
};

// The world's one surface while it exists.
extern DD9Surface* g_surface;
