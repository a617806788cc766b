/*
 * Creates and releases the OpenGL device. Create drops any previous device first, returns
 * kNoRenderer or kNoDevice on failure, and records the size only on success.
 */
#include "gallery/DD9Surface.h"

DD9Surface* g_surface = nullptr;

DD9Surface::~DD9Surface() { Release(); }

int DD9Surface::Create(QWindow* window, int w, int h, bool)
{
    Release();
    if (!platform::gl::probeDriver())
        return kNoRenderer;
    auto device = platform::gl::GlDevice::create(window, w, h);
    if (!device)
        return kNoDevice;
    m_device = std::move(device.value());
    width = w;
    height = h;
    return kCreated;
}

void DD9Surface::Release() { m_device.reset(); }
