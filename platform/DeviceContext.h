#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

class QPainter;

namespace platform {

// A drawing context over a 32-bit picture that behaves like one on a bottom-up bitmap:
// coordinate y addresses memory row height - 1 - y.
class DeviceContext {
public:
    DeviceContext(uint32_t* pixels, int width, int height);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    int width() const { return m_width; }
    int height() const { return m_height; }
    uint32_t* pixels() const { return m_pixels; }

private:
    uint32_t* m_pixels;
    int m_width;
    int m_height;
    // The painter draws into the image view: it goes before the view does.
    QImage m_view;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace platform
