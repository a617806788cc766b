#pragma once

#include <QRect>

#include <Qt>

class QWidget;

namespace platform {

// The display mode is never changed. Full screen is the window itself made frameless and laid
// over the whole primary screen, its geometry set explicitly, in the window manager's
// full-screen state (so that no panel stays above it); leaving puts back the state, the frame
// and the place it had. One host per window that goes full screen.
//
// Neither step shows or hides the window. A window that is showing changes in place (making
// it anew would hide it, and a dialog hidden during its exec() ends there); one that is not
// yet showing covers the screen once it shows, and a dialog's exec() then shows it modal.
class FullScreenHost {
public:
    void enter(QWidget& window);
    void leave(QWidget& window);
    bool active() const { return m_active; }

    // The rectangle a full-screen window covers, in logical pixels: the primary screen's in
    // desktop coordinates (0,0 640x480 without a screen), or the area of the window a host gives
    // the program to draw into while one is attached (HostWindow::area).
    static QRect primaryScreenRect();

private:
    bool m_active = false;
    QRect m_savedGeometry;
    Qt::WindowFlags m_savedFlags;
};

}  // namespace platform
