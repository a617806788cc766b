#include "platform/DeviceContext.h"

#include <QPainter>

namespace platform {

DeviceContext::DeviceContext(uint32_t* pixels, int width, int height)
    : m_pixels(pixels),
      m_width(width),
      m_height(height),
      m_view(reinterpret_cast<uchar*>(pixels), width, height, qsizetype(width) * 4, QImage::Format_RGB32)
{
}

DeviceContext::~DeviceContext() = default;

}  // namespace platform
