#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "platform/PixelScale.h"
#include "platform/Timers.h"

namespace platform {

class WindowMessage;

// Which way a block of pixels handed to a window runs. A device-independent bitmap is stored
// bottom-up: its last row shows at the top. Img32 pictures loaded from files, window surfaces
// and decoded frames are top-down.
enum class RowOrder { BottomUp, TopDown };

// What every window of ours carries: its client area as a top-down picture, its timers and its
// handlers for timers and our own messages. Everything that draws into a window draws into the
// surface and calls invalidate(); painting only copies the surface out, so tests read what a
// window shows from surface(). SurfaceWidget (child windows) and SurfaceDialog (modal screens)
// are the two kinds.
//
// Everything draws in logical pixels: the window's own coordinates, or the design size of a
// screen drawn smaller to fit its screen (SurfaceDialog). The picture holds device pixels,
// scale() of them to each logical pixel (the screen's device pixel ratio times that fit), so a
// 200 % screen gets a picture of twice the pixels each way and a photo drawn into it at device
// pixels shows all its detail. A painter on surface() draws in logical coordinates (its device
// pixel ratio is set); a DeviceContext over it (platform/DeviceContext.h) does too. Code that
// writes pixels itself maps with pixelScale(). At a ratio of 1 the two are the same.
class WindowSurface {
public:
    virtual ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    QWidget* widget() const { return m_self; }
    // The picture in device pixels. It follows the window's size and its screen's ratio, also
    // while the window is hidden.
    QImage& surface();
    const QImage& surface() const;
    // The size everything draws in.
    QSize logicalSize() const;
    // Device pixels per logical pixel; the mapping between the two.
    double scale() const;
    PixelScale pixelScale() const;
    // The device pixels of surface() that a logical rectangle covers.
    QRect deviceRect(const QRect& logical) const;
    // Logical pixel as 0x00RRGGBB (the fourth byte Qt writes is masked off): the device pixel at
    // its middle; 0 outside.
    uint32_t pixel(int x, int y) const;
    // Schedules a repaint of the logical rectangle; drawing during a paint schedules nothing
    // more.
    void invalidate(const QRect& rect);
    void invalidate();
    // A logical point of the window on the desktop (for a menu opened at a click, say), and a
    // logical rectangle in the window's own coordinates (for a child widget), grown to whole
    // pixels.
    QPoint globalFromLogical(QPoint logical) const;
    QRect toWindow(const QRect& logical) const;

    // Shows a block of 0x00RRGGBB pixels, one to each logical pixel, with its top-left corner
    // at (x, y): a BottomUp block the way a device-independent bitmap appears (its last row at
    // the top), a TopDown block row 0 first. With a key (a pixel value), pixels whose red, green
    // and blue equal the key's leave the window as it was. Scaled to device pixels (smoothly,
    // or to the nearest pixel with a key), clipped to the surface; schedules the repaint.
    void blitDib(int x, int y, const uint32_t* pixels, int width, int height, RowOrder order,
                 std::optional<uint32_t> key = std::nullopt);
    // Shows a block of device pixels over the logical rectangle: one made at the size
    // deviceRect(rect) gives lands pixel for pixel, any other is scaled smoothly to it.
    void blitDeviceDib(const QRect& rect, const uint32_t* pixels, int width, int height, RowOrder order);
    // Reads what the window shows under the logical rectangle into a block of its size, one
    // pixel to each logical pixel, in the same bottom-up order, so that blitDib puts it back.
    // Outside the surface reads 0.
    void grabDib(const QRect& rect, uint32_t* pixels) const;
    // The device pixels under the logical rectangle, and putting them back where they were:
    // what a passing overlay (the magnifier) covers comes back as sharp as it was.
    QImage grabDevice(const QRect& rect) const;
    void restoreDevice(const QRect& rect, const QImage& grabbed);

    WindowTimers& timers() { return *m_timers; }

    // The tick of a timer set without a procedure of its own.
    virtual void onTimer(int id) {}
    // One of our own posted messages (WindowMessages.h).
    virtual void onMessage(const WindowMessage& message) {}

protected:
    explicit WindowSurface(QWidget* self);

    // The size everything draws in while the window has its present size: the window's own,
    // unless a screen is drawn to fit (SurfaceDialog).
    virtual QSize drawingSize() const;

    // For the window classes: the bodies of their paint, resize and event handlers.
    void paintSurface(QPaintEvent* event);
    void resizeSurface() const;
    // Delivers our own messages; marks a paint (with whatever a subclass does in it) as
    // running while base() handles the event.
    template <typename Base>
    bool handleEvent(QEvent* event, Base base)
    {
        if (dispatchOwnEvent(event))
            return true;
        if (!isPaint(event))
            return base(event);
        beginPaint();
        const bool handled = base(event);
        endPaint();
        return handled;
    }

private:
    bool dispatchOwnEvent(QEvent* event);
    static bool isPaint(const QEvent* event);
    void beginPaint();
    void endPaint();
    // The window's device pixel ratio, 1 for none.
    double screenRatio() const;

    QWidget* m_self;
    mutable QImage m_surface;
    mutable QSize m_logicalSize;
    mutable double m_ratio = 1.0;  // the window's ratio the surface was made for
    WindowTimers* m_timers;  // a child of the window, destroyed with it
    bool m_painting = false;
};

// True while any window's paint runs on this thread: no loop may start then.
bool paintInProgress();

// A child window (or a plain top-level one) with a surface.
class SurfaceWidget : public QWidget, public WindowSurface {
public:
    explicit SurfaceWidget(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace platform
