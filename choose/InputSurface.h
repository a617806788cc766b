#pragma once

#include <QPoint>

#include <functional>

#include "platform/WindowSurface.h"

class QKeyEvent;
class QMouseEvent;

namespace choose {

// A child window with a surface that hands its pointer, size, timer and message events to its
// owner: the editors' picture view, position bar and tip panel. Pointer points are in the
// window's own coordinates; a press inside keeps the pointer until the button is released.
class InputSurface : public platform::SurfaceWidget {
public:
    explicit InputSurface(QWidget* parent = nullptr);

    std::function<void(QMouseEvent*)> pressed;
    std::function<void(QMouseEvent*)> moved;
    std::function<void(QMouseEvent*)> released;
    std::function<void()> resized;
    std::function<void(QKeyEvent*)> keyPressed;
    std::function<void(int id)> timerTicked;
    std::function<void(const platform::WindowMessage&)> messageArrived;

    void onTimer(int id) override;
    void onMessage(const platform::WindowMessage& message) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace choose
