#pragma once

#include <QPoint>

class QWidget;

namespace shell {

// Moves a window without a frame by a strip of it: the window manager moves it where it can;
// elsewhere the window follows the mouse until the button is released.
class WindowDrag {
public:
    // A left press at the position (client pixels) inside the strip.
    void start(QWidget& window, QPoint at);
    // A pointer move while the left button is held or not.
    void follow(QWidget& window, QPoint at, bool leftHeld) const;
    // The left button's release.
    void end(QWidget& window);
    bool following() const { return m_following; }

private:
    bool m_following = false;
    QPoint m_start;
};

}  // namespace shell
