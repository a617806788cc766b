#include "platform/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/HostWindow.h"
#include "platform/SurfaceDialog.h"

namespace platform {

namespace {

// What a window system's frame usually adds (a title bar and a thin border), for a dialog
// whose frame nobody has told us yet.
constexpr QMargins kUsualFrame(4, 32, 4, 4);
// Marks a dialog this rule has placed; a dialog moved by its program without it keeps its place.
constexpr char kPlacedProperty[] = "quorvanePlaced";
// A dialog closed up: its own rows and edges, and the panels of its group boxes.
constexpr int kTightRowSpacing = 4;
constexpr QMargins kTightEdges(6, 6, 6, 6);
constexpr QMargins kTightPanelMargins(6, 2, 6, 2);

// A rectangle moved, without changing its size, whole into the area; one larger than the area
// keeps its top-left corner inside it.
QRect moveInside(QRect rect, const QRect& area)
{
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    return rect;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// Whether a window manager puts frames around the windows. On X11 one names itself on the root
// window (_NET_SUPPORTING_WM_CHECK); without one (a bare X server, a kiosk) windows have no
// frame at all. Elsewhere windows are taken to have one.
bool windowManagerFrames()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root)
        return true;
    constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return property && xcb_get_property_value_length(property.get()) > 0;
}

// The middle of a rectangle, rounded toward its top-left (QRect::center rounds its last pixel's
// coordinate, one short of the middle of an even size).
QPoint middle(const QRect& rect) { return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2); }

const QWidget* ownerOf(const QWidget& dialog)
{
    if (const QWidget* parent = dialog.parentWidget())
        return parent->window();
    const QWidget* active = QApplication::activeWindow();
    return active && active != &dialog ? active : nullptr;
}

// Laid into another program's window: its place is the host's business.
bool embedded(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return HostWindow::current() || (handle && handle->parent());
}

// Full screen, as Qt's window states have it or as FullScreenHost makes it (frameless over the
// whole screen).
bool coversScreen(const QWidget& window)
{
    if (window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))
        return true;
    const QScreen* screen = window.screen();
    return screen && window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
           window.geometry().contains(screen->geometry());
}

// QWidget::move places the frame's corner as far as Qt knows the frame; this places the
// client area's corner, so a frame we only estimated lands where it was counted.
void moveClientTo(QWidget& window, QPoint client)
{
    window.move(client - (window.geometry().topLeft() - window.pos()));
}

// The top-level dialogs the rule places.
QWidget* placeable(QObject* object)
{
    auto* dialog = qobject_cast<QDialog*>(object);
    if (!dialog || !dialog->isWindow() || embedded(*dialog))
        return nullptr;
    return dialog;
}

bool fitsIn(QSize size, QSize room) { return size.width() <= room.width() && size.height() <= room.height(); }

// The text of the dialog and of every control that takes its font from it, at another size.
void setTextSize(QWidget& dialog, double size, bool inPixels)
{
    QFont font = dialog.font();
    if (inPixels)
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size);
    dialog.setFont(font);
}

class PlacementFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            return onShow(watched, event);
        if (event->type() == QEvent::Resize && !event->spontaneous())
            onResize(watched);
        return false;
    }

private:
    bool delivering(const QObject* object) const
    {
        return std::find(m_delivering.begin(), m_delivering.end(), object) != m_delivering.end();
    }

    // The dialog's own show handling runs first (it may still size the dialog); the dialog is
    // placed after it and before the window system maps it.
    bool onShow(QObject* watched, QEvent* event)
    {
        if (event->spontaneous() || delivering(watched))
            return false;
        QWidget* dialog = placeable(watched);
        if (!dialog)
            return false;
        const bool placedBefore = dialog->property(kPlacedProperty).toBool();
        const bool programsPlace = dialog->testAttribute(Qt::WA_Moved) && !placedBefore;

        const QPointer<QWidget> alive(dialog);
        m_delivering.push_back(dialog);
        QCoreApplication::sendEvent(dialog, event);
        m_delivering.pop_back();
        if (!alive || !alive->isVisible() || programsPlace || coversScreen(*alive))
            return true;
        if (placedBefore) {
            fitScreen(*alive);
            keepWholeOnScreen(*alive);
        }
        else
            placeDialog(*alive);
        return true;
    }

    // A placed dialog that grows while it is shown (a preview that follows the page, say) is
    // moved back whole onto its screen.
    void onResize(QObject* watched)
    {
        QWidget* dialog = placeable(watched);
        if (dialog && !delivering(dialog) && dialog->isVisible() && dialog->property(kPlacedProperty).toBool())
            keepWholeOnScreen(*dialog);
    }

    std::vector<const QObject*> m_delivering;
};

}  // namespace

QRect placeInside(QSize frameSize, QPoint centre, const QRect& area)
{
    const QRect centred(centre - QPoint(frameSize.width() / 2, frameSize.height() / 2), frameSize);
    return moveInside(centred, area);
}

QScreen* dialogScreen(const QWidget& dialog)
{
    if (const QWidget* owner = ownerOf(dialog)) {
        if (QScreen* screen = owner->screen())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QMargins dialogFrame(const QWidget& dialog)
{
    if (dialog.windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    const QWindow* own = dialog.windowHandle();
    if (own && !own->frameMargins().isNull())
        return own->frameMargins();
    if (!windowManagerFrames())
        return {};
    // A shown window of the same kind tells what the window manager adds: owned by another
    // window or standing alone, of a size of its own or one the user may change (a window
    // manager frames these differently: a grip along the lower edge of a window that can be
    // resized, say).
    const bool owned = dialog.parentWidget() != nullptr;
    const bool fixed = dialog.minimumSize() == dialog.maximumSize();
    for (const QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other == own || !other->isVisible() || other->flags().testFlag(Qt::FramelessWindowHint))
            continue;
        const bool sameKind = (other->type() == Qt::Window || other->type() == Qt::Dialog) &&
                              (other->transientParent() != nullptr) == owned &&
                              (other->minimumSize() == other->maximumSize()) == fixed;
        if (sameKind && !other->frameMargins().isNull())
            return other->frameMargins();
    }
    return kUsualFrame;
}

QSize dialogRoom(const QWidget& dialog)
{
    const QScreen* screen = dialogScreen(dialog);
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QMargins frame = dialogFrame(dialog);
    // At a scale of a fraction (125 %, 175 %) the frame's edges and the window's are rounded to
    // whole pixels each on its own: the frame may come out a pixel wider at each edge than its
    // margins tell.
    if (!frame.isNull() && screen->devicePixelRatio() != std::floor(screen->devicePixelRatio()))
        frame += QMargins(1, 1, 1, 1);
    return screen->availableGeometry().size().shrunkBy(frame).expandedTo(QSize(1, 1));
}

QSize leastDialogSize(QWidget& dialog)
{
    QLayout* own = dialog.layout();
    if (!own)
        return dialog.minimumSize();
    // Deepest first (the list has every widget before those inside it), so that each panel's
    // least size is new when the one around it asks for it.
    const QList<QWidget*> inside = dialog.findChildren<QWidget*>();
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) {
        if (QLayout* layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
        (*it)->updateGeometry();
    }
    own->invalidate();
    own->activate();
    return dialog.minimumSize();
}

void closeUpLayouts(QWidget& dialog)
{
    for (QLayout* part : dialog.findChildren<QLayout*>()) {
        const bool ownRows = part->parentWidget() == &dialog;
        const int tight = ownRows ? kTightRowSpacing : kTightSpacing;
        // A spacing below zero is the style's own.
        if (part->spacing() < 0 || part->spacing() > tight)
            part->setSpacing(tight);
        if (ownRows && part == dialog.layout())
            part->setContentsMargins(kTightEdges);
        else if (qobject_cast<QGroupBox*>(part->parentWidget()) && part == part->parentWidget()->layout())
            part->setContentsMargins(kTightPanelMargins);
    }
}

bool shrinkInto(QWidget& dialog, QSize room)
{
    if (!dialog.layout())
        return fitsIn(dialog.minimumSize(), room);
    if (fitsIn(leastDialogSize(dialog), room))
        return true;
    closeUpLayouts(dialog);
    if (fitsIn(leastDialogSize(dialog), room))
        return true;
    // A step of text is a pixel, or half a point.
    const QFont own = dialog.font();
    const bool inPixels = own.pixelSize() > 0;
    const double size = inPixels ? own.pixelSize() : own.pointSizeF();
    const double step = inPixels ? 1.0 : 0.5;
    const double smallest = size * kSmallestTextShare;
    for (double next = size - step; next >= smallest - 1e-9; next -= step) {
        setTextSize(dialog, next, inPixels);
        if (fitsIn(leastDialogSize(dialog), room))
            return true;
    }
    return false;
}

void placeDialog(QWidget& dialog)
{
    QScreen* screen = dialogScreen(dialog);
    if (!dialog.isWindow() || !screen || embedded(dialog))
        return;
    // What the dialog's own show handling changed in its layout counts; a dialog laid out by
    // Qt then shrinks into the room. A bitmap screen is drawn smaller to fit where its design
    // size does not.
    fitScreen(dialog);
    if (dialog.layout()) {
        const QSize room = dialogRoom(dialog);
        shrinkInto(dialog, room);
        const QSize fitted = dialog.size().boundedTo(room).expandedTo(dialog.minimumSize());
        if (fitted != dialog.size())
            dialog.resize(fitted);
    }
    const QMargins frame = dialogFrame(dialog);
    const QRect area = screen->availableGeometry();
    const QWidget* owner = ownerOf(dialog);
    const bool overOwner = owner && owner->isVisible() && !owner->isMinimized();
    const QPoint centre = middle(overOwner ? owner->frameGeometry() : area);
    const QRect placed = placeInside(dialog.size().grownBy(frame), centre, area);
    if (QWindow* handle = dialog.windowHandle(); handle && handle->screen() != screen)
        handle->setScreen(screen);
    moveClientTo(dialog, placed.topLeft() + QPoint(frame.left(), frame.top()));
    dialog.setProperty(kPlacedProperty, true);
}

void fitScreen(QWidget& window)
{
    if (auto* screen = dynamic_cast<SurfaceDialog*>(&window); screen && window.isWindow() && !embedded(window))
        screen->fitInto(dialogRoom(window));
}

void keepWholeOnScreen(QWidget& window)
{
    if (!window.isWindow() || !window.isVisible() || embedded(window) || coversScreen(window))
        return;
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QMargins frame = dialogFrame(window);
    const QRect framed = window.geometry().marginsAdded(frame);
    const QRect placed = moveInside(framed, screen->availableGeometry());
    if (placed != framed)
        moveClientTo(window, placed.topLeft() + QPoint(frame.left(), frame.top()));
}

void installDialogPlacement()
{
    static QPointer<PlacementFilter> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (installed || !application)
        return;
    installed = new PlacementFilter(application);
    application->installEventFilter(installed);
}

}  // namespace platform
