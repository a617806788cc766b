#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where dialogs stand on the screen: one rule for every dialog of a program.
//
// A dialog is placed when it is shown, after its own show handling has given it its final size
// (a picture view sized to the screen, a message box fitted to its text): centred on its owner,
// or on its screen when it has none or the owner is hidden, and whole inside the available
// area of that screen (its work area: the screen less its panels); one laid out by Qt shrinks
// into it as far as its minimum size allows, a bitmap screen is drawn scaled down into it where
// its design size does not fit. A dialog that grows while it is shown is moved back whole onto
// its screen.
//
// Windows the program puts in place itself keep their place: full-screen windows, the player's
// remembered place, a window laid into a host's window.
namespace platform {

// The frame rectangle a window of frameSize takes: centred on centre, then moved whole into
// area. A window larger than the area keeps its top-left corner inside it, so its title and
// first controls stay in reach.
QRect placeInside(QSize frameSize, QPoint centre, const QRect& area);

// The screen a dialog belongs on: its owner's; without an owner, the active window's; else the
// primary screen.
QScreen* dialogScreen(const QWidget& dialog);

// The frame a top-level window has around its client area, or will have once it shows: its
// own where the window system has told it, else another shown window's, else a usual title
// bar and border. None for a frameless window.
QMargins dialogFrame(const QWidget& dialog);

// The largest client size the dialog can take whole on its screen: the screen's available
// area less the dialog's frame.
QSize dialogRoom(const QWidget& dialog);

// Places the top-level dialog now: its layout settled and shrunk into the room as far as its
// minimum size allows, centred on its owner, whole on the owner's screen.
void placeDialog(QWidget& dialog);

// A bitmap screen with a design size (SurfaceDialog::setDesignSize) sized for the room on its
// screen: drawn whole, scaled down where its design size does not fit.
void fitScreen(QWidget& window);

// Moves a shown top-level window back whole onto its screen where it reaches past an edge;
// a window that lies whole, or covers its screen, stays where it is.
void keepWholeOnScreen(QWidget& window);

// Places every top-level dialog of the application by this rule whenever it is shown, and
// keeps it whole while it grows. Call once after the QApplication exists; calling again
// changes nothing.
void installDialogPlacement();

}  // namespace platform
