#pragma once

#include <QImage>
#include <QWidget>

namespace platform {

// A window whose client area is a top-down picture in window coordinates. Everything that
// draws into the window draws into the surface and calls invalidate(); paintEvent only copies
// the surface out, so tests read what a window shows from surface().
class SurfaceWidget : public QWidget {
public:
    explicit SurfaceWidget(QWidget* parent = nullptr);

    QImage& surface() { return m_surface; }
    const QImage& surface() const { return m_surface; }
    // Pixel as 0x00RRGGBB (the fourth byte Qt writes is masked off).
    uint32_t pixel(int x, int y) const;
    // Schedules a repaint of the rectangle; drawing during a paint schedules nothing more.
    void invalidate(const QRect& rect);
    void invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_surface;
    bool m_painting = false;
};

}  // namespace platform
