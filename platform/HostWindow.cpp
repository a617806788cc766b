#include "platform/HostWindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

const HostWindow* g_current = nullptr;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The event mask this program has on another program's window; false when there is no such
// window.
bool ownEventMask(xcb_connection_t* connection, xcb_window_t window, uint32_t& mask)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes)
        return false;
    mask = attributes->your_event_mask;
    return true;
}

bool setEventMask(xcb_connection_t* connection, xcb_window_t window, uint32_t mask)
{
    const std::unique_ptr<xcb_generic_error_t, FreeReply> error(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask)));
    return !error;
}

// The size of an X window, or an empty size when the server knows no such window.
QSize windowSize(xcb_connection_t* connection, xcb_window_t window)
{
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

}  // namespace

// Sees the host destroy its window among the X server's events and tells the host object on
// a later turn of the event loop (never inside the platform's event handling).
class HostWindow::GoneWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit GoneWatch(HostWindow& host) : m_host(host) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~GoneWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    GoneWatch(const GoneWatch&) = delete;
    GoneWatch& operator=(const GoneWatch&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == m_host.m_id)
            QMetaObject::invokeMethod(this, [this] { m_host.noteGone(); }, Qt::QueuedConnection);
        return false;
    }

private:
    HostWindow& m_host;
};

HostWindow::HostWindow(uint64_t id) : m_id(id)
{
    if (g_current || id == 0 || id > std::numeric_limits<uint32_t>::max())
        return;
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return;
    const auto window = xcb_window_t(id);
    // Told when the host destroys its window; asked before its size, so a window that goes in
    // between is either unknown here or reported gone.
    uint32_t mask = 0;
    if (!ownEventMask(connection, window, mask) ||
        !setEventMask(connection, window, mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        return;
    const QSize size = windowSize(connection, window);
    if (size.isEmpty())
        return;
    m_window.reset(QWindow::fromWinId(WId(id)));
    if (!m_window)
        return;
    m_savedMask = mask;
    m_watch = std::make_unique<GoneWatch>(*this);
    // Rounded as Qt maps a window's logical size to the server's pixels.
    const qreal ratio = m_window->devicePixelRatio() > 0 ? m_window->devicePixelRatio() : 1.0;
    m_area = QRect(0, 0, std::max(1, qRound(size.width() / ratio)), std::max(1, qRound(size.height() / ratio)));
    g_current = this;
}

HostWindow::~HostWindow()
{
    if (g_current != this)
        return;
    g_current = nullptr;
    m_watch.reset();
    if (xcb_connection_t* connection = xConnection(); connection && !m_gone)
        setEventMask(connection, xcb_window_t(m_id), m_savedMask);
    // A window still inside goes back to the top level first: the host's object would
    // otherwise take the window's handle down with it.
    for (QWindow* child : m_window->findChildren<QWindow*>(Qt::FindDirectChildrenOnly)) {
        if (!m_gone)
            child->setVisible(false);
        child->setParent(nullptr);
    }
}

const HostWindow* HostWindow::current() { return g_current; }

void HostWindow::noteGone()
{
    if (m_gone)
        return;
    m_gone = true;
    if (onGone)
        onGone();
}

void HostWindow::embed(QWidget& window) const
{
    if (!m_window || m_gone || !window.isWindow())
        return;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle)
        return;
    // Changed in place: setWindowFlags would make the window anew, outside the host.
    const Qt::WindowFlags flags = window.windowFlags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    if (window.windowFlags() != flags) {
        window.overrideWindowFlags(flags);
        handle->setFlags(flags);
    }
    if (handle->parent() != m_window.get())
        handle->setParent(m_window.get());
}

}  // namespace platform
