#pragma once

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class QWindow;

namespace platform {

// A window another program gives this one to draw into: a screen-saver host's (XScreenSaver
// names its window in XSCREENSAVER_WINDOW and grabs the keyboard and pointer for itself).
// While one is attached it is the program's whole screen: full-screen windows cover it
// instead of the primary screen, and every bitmap screen opens inside it as a child window.
//
// The host owns the input. The windows laid into it take neither the pointer nor the keyboard
// focus, and nothing here grabs either, so whatever the host lets through reaches the host,
// which ends the program when it wants (SIGTERM) or by destroying its window (onGone).
//
// One attached host at a time; the object detaches it when it goes.
class HostWindow {
public:
    // Attaches the X window with this id; attached() is false when there is no such window
    // or no X server to ask.
    explicit HostWindow(uint64_t id);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool attached() const { return m_window != nullptr; }
    uint64_t id() const { return m_id; }
    // The host's area in its own coordinates, in this program's logical pixels (as every window
    // of ours is placed): the origin and its size when attached. The X server gives the size in
    // device pixels; on a scaled desktop (150 %) the area is that size over the ratio, so that
    // what is laid into it covers the host's window and no more.
    QRect area() const { return m_area; }
    // True once the host has destroyed its window (the windows inside went with it).
    bool gone() const { return m_gone; }
    // Called once from the event loop when the host destroys its window.
    std::function<void()> onGone;

    // Lays a top-level window into the host before it shows, at the place its geometry gives
    // inside the host, deaf to input and never taking the focus.
    void embed(QWidget& window) const;

    // The attached host, or none.
    static const HostWindow* current();

private:
    class GoneWatch;
    void noteGone();

    uint64_t m_id = 0;
    QRect m_area;
    bool m_gone = false;
    uint32_t m_savedMask = 0;  // what this program had selected on the host's window before
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<GoneWatch> m_watch;
};

}  // namespace platform
