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
// area of that screen (its work area: the screen less its panels). One laid out by Qt shrinks
// into it: to its minimum size, and where even that does not fit (a short screen at a high
// scale) its spacing closes up and then its text grows smaller a step at a time. A bitmap
// screen is drawn scaled down into it where its design size does not fit. A dialog that grows
// while it is shown is moved back whole onto its screen.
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
// own where the window system has told it, else another shown window's of the same kind (owned
// or standing alone, resizable or not), else a usual title bar and border. None for a
// frameless window.
QMargins dialogFrame(const QWidget& dialog);

// The largest client size the dialog can take whole on its screen: the screen's available
// area less the dialog's frame (and, at a scale of a fraction, a pixel at each edge that the
// rounding of the frame's edges may add).
QSize dialogRoom(const QWidget& dialog);

// The least size the dialog's layout lets it take now: every change to its controls and inner
// layouts counted at once, not when the event loop next runs.
QSize leastDialogSize(QWidget& dialog);

// Closes up a dialog's layouts for a screen too short for their usual spacing: the rows and
// columns inside it stand kTightSpacing apart and the panels of its group boxes keep thin
// margins; the dialog's own rows keep a little more room.
inline constexpr int kTightSpacing = 2;
void closeUpLayouts(QWidget& dialog);

// Brings a dialog laid out by Qt whose least size does not fit the room into it where it can:
// its layouts close up, then its text grows smaller a step at a time, never below
// kSmallestTextShare of its own size. A dialog that fits is left as it is. True when its least
// size fits the room.
inline constexpr double kSmallestTextShare = 0.8;
bool shrinkInto(QWidget& dialog, QSize room);

// Places the top-level dialog now: its layout settled and shrunk into the room (shrinkInto),
// centred on its owner, whole on the owner's screen.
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
