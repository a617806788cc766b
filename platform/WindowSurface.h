#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "platform/Timers.h"

namespace platform {

class WindowMessage;

// Which way a block of pixels handed to a window runs. A device-independent bitmap is stored
// bottom-up: its last row shows at the top. Img32 pictures loaded from files, window surfaces
// and decoded frames are top-down.
enum class RowOrder { BottomUp, TopDown };

// What every window of ours carries: its client area as a top-down picture in window
// coordinates, its timers and its handlers for timers and our own messages. Everything that
// draws into a window draws into the surface and calls invalidate(); painting only copies the
// surface out, so tests read what a window shows from surface(). SurfaceWidget (child
// windows) and SurfaceDialog (modal screens) are the two kinds.
class WindowSurface {
public:
    virtual ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    QWidget* widget() const { return m_self; }
    // The surface follows the window's size, also while the window is hidden.
    QImage& surface();
    const QImage& surface() const;
    // Pixel as 0x00RRGGBB (the fourth byte Qt writes is masked off); 0 outside.
    uint32_t pixel(int x, int y) const;
    // Schedules a repaint of the rectangle; drawing during a paint schedules nothing more.
    void invalidate(const QRect& rect);
    void invalidate();

    // Shows a block of 0x00RRGGBB pixels with its top-left corner at (x, y): a BottomUp block
    // the way a device-independent bitmap appears (its last row at the top), a TopDown block
    // row 0 first. With a key (a pixel value), pixels whose red, green and blue equal the key's
    // leave the window as it was. Clipped to the surface; schedules the repaint.
    void blitDib(int x, int y, const uint32_t* pixels, int width, int height, RowOrder order,
                 std::optional<uint32_t> key = std::nullopt);
    // Reads what the window shows under the rectangle into a block of its size in the same
    // bottom-up order, so that blitDib puts it back unchanged. Outside the surface reads 0.
    void grabDib(const QRect& rect, uint32_t* pixels) const;

    WindowTimers& timers() { return *m_timers; }

    // The tick of a timer set without a procedure of its own.
    virtual void onTimer(int id) {}
    // One of our own posted messages (WindowMessages.h).
    virtual void onMessage(const WindowMessage& message) {}

protected:
    explicit WindowSurface(QWidget* self);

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

    QWidget* m_self;
    mutable QImage m_surface;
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
