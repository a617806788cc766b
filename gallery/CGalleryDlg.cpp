/*
 * Runs the gallery window. DoModal shows it and spins a local event loop until m_done is set; the
 * first expose schedules RunWorld, which builds the world, runs its frame loop and then destroys
 * it. Mouse and key events write into the public input that the world reads, but only while
 * Walking holds. Escape presses and releases and close requests all go to EndAsked, whose effect
 * depends on whether the world exists, is loading or is not made yet.
 */
#include "gallery/CGalleryDlg.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "gallery/DD9Surface.h"
#include "gallery/World.h"
#include "platform/Cursor.h"
#include "shell/CAboutDlg.h"

CursorPlace WrapCursor(int x, int y, int width, int height)
{
    CursorPlace p{x, y};
    // With a height of 800, y is held within 200 to 600; with a width of 1024, x above 1022 jumps
    // to 2 and x of 1 or less jumps to 1022, both places where the wrap does not trigger again.
    p.y = std::max(p.y, height / 4);
    p.y = std::min(p.y, height - height / 4);
    if (p.x > width - 2)
        p.x = 2;
    else if (p.x <= 1)
        p.x = width - 2;
    return p;
}

CGalleryDlg::CGalleryDlg(Setup setup) : m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("102"));
    // The OpenGL surface type is set before the window is shown, as the world renders into it.
    setSurfaceType(QSurface::OpenGLSurface);
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("Gallery"));
}

CGalleryDlg::~CGalleryDlg() = default;

int CGalleryDlg::DoModal()
{
    if (QScreen* s = screen())
        setGeometry(s->geometry());
    showMaximized();
    QEventLoop loop;
    QTimer poll;
    // m_done is only a flag, so a 20 ms timer polls it and quits the loop.
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_done)
            loop.quit();
    });
    poll.start(20);
    // The loop is skipped when the world already finished before it would start.
    if (!m_done)
        loop.exec();
    hide();
    return 0;
}

void CGalleryDlg::exposeEvent(QExposeEvent*)
{
    // Only the first exposure schedules the world; later ones, including those during its frame
    // loop, return at once.
    if (!isExposed() || !m_firstPaint)
        return;
    m_firstPaint = false;
    // The frame loop never runs inside a paint: it starts once this one has returned.
    QTimer::singleShot(0, this, [this] { RunWorld(); });
}

void CGalleryDlg::RunWorld()
{
    if (m_done)
        return;
    WorldSetup setup;
    setup.window = this;
    setup.screenWidth = m_setup.screenWidth;
    setup.screenHeight = m_setup.screenHeight;
    setup.systemFolder = m_setup.systemFolder;
    setup.exhibition = m_setup.exhibition;
    setup.collection = m_setup.collection;
    setup.input = &input;
    // The load polls this and stops early after Escape or a close came during it.
    setup.loadStopped = [this] { return m_stopAsked; };
    // True only while the World constructor runs, so EndAsked can tell a load from a world not yet
    // begun.
    m_loading = true;
    m_world = std::make_unique<World>(setup);
    m_loading = false;
    if (m_stopAsked)
        m_world->RequestQuit();
    // Without a camera (no device) and with a frame limit set, the wait is skipped entirely.
    if (m_world->camera())
        m_world->Run(m_setup.frameLimit);
    else
        // No device: the window stays empty until Escape.
        while (!m_world->quitRequested() && m_setup.frameLimit == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (m_setup.beforeTeardown)
        m_setup.beforeTeardown(*m_world);
    m_world.reset();
    // Set only after the world has gone, so DoModal's poll returns once teardown is done.
    m_done = true;
}

void CGalleryDlg::EndAsked()
{
    if (m_world)
        m_world->RequestQuit();
    else if (m_loading)
        m_stopAsked = true;
    else
        m_done = true;
}

// Input counts only with a world, its camera and the global back buffer surface, whose size
// mouseMoveEvent needs.
bool CGalleryDlg::Walking() const { return m_world && m_world->camera() && g_surface; }

void CGalleryDlg::mousePressEvent(QMouseEvent* event)
{
    if (!Walking())
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->button()) {
    case Qt::LeftButton:
        (shift ? input.strafeLeft : input.forward) = true;
        break;
    case Qt::RightButton:
        (shift ? input.strafeRight : input.back) = true;
        break;
    case Qt::MiddleButton:
        m_world->camera()->fast = true;
        break;
    default:
        break;
    }
}

void CGalleryDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (!Walking())
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        input.forward = input.strafeLeft = false;
        break;
    case Qt::RightButton:
        input.back = input.strafeRight = false;
        break;
    case Qt::MiddleButton:
        m_world->camera()->fast = false;
        break;
    default:
        break;
    }
}

void CGalleryDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!Walking())
        return;
    // Window pixels onto the back buffer's, which may differ from the window's size.
    const int w = g_surface->width;
    const int h = g_surface->height;
    const QPointF p = event->position();
    // With a window 1920 wide and a back buffer 1280 wide, window x 960 maps to back buffer x 640.
    const int x = width() > 0 ? int(p.x() * w / width()) : 0;
    const int y = height() > 0 ? int(p.y() * h / height()) : 0;
    const CursorPlace place = WrapCursor(x, y, w, h);
    input.cursorX = place.x;
    input.cursorY = place.y;
    // The system cursor moves only when the place was wrapped or clamped, mapped back to window
    // pixels, so the next move continues from the new place.
    if (place.x != x || place.y != y)
        QCursor::setPos(mapToGlobal(QPoint(place.x * width() / w, place.y * height() / h)));
}

void CGalleryDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        EndAsked();
        return;
    }
    // Auto-repeat is ignored so that holding F1 opens a single box, and only once the world
    // exists.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat() && m_world)
        ShowAbout();
}

void CGalleryDlg::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        EndAsked();
}

bool CGalleryDlg::event(QEvent* event)
{
    // A close is refused and turned into an end request, so the window stays until RunWorld
    // finishes and DoModal hides it.
    if (event->type() == QEvent::Close) {
        EndAsked();
        event->ignore();
        return true;
    }
    return QWindow::event(event);
}

void CGalleryDlg::ShowAbout()
{
    // The walk stops while the box is up, and the cursor shows over it.
    input.forward = input.back = input.strafeLeft = input.strafeRight = false;
    platform::showCursor(true);
    CAboutDlg about;
    about.exec();
    platform::showCursor(false);
}
