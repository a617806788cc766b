#pragma once

#include <memory>

#include "platform/Geometry.h"

class CStatusInfoBar;
class QWidget;

namespace platform {
class SurfaceDialog;
class WindowSurface;
}

// The set-up the main program's bitmap-drawn screens share (the main screen, CHOOSE, USE).
namespace shell {

// A window without a frame (minimising and the system menu kept) of the size, following the
// mouse without a button held and taking the keys, its surface the theme's ground, placed at
// once as every dialog is (platform/DialogPlacement.h): centred over its owner or on its
// screen, whole on its work area, drawn scaled down where the size does not fit there (the
// screen's code still draws and reads input at the size). A screen that goes full screen is not
// held to its size.
void frameScreen(platform::SurfaceDialog& screen, int width, int height, bool fixedSize);

// The program's icon from the system folder, where it is there.
void setProgramIcon(QWidget& window);

// A text panel of a layout (statistics, status lines, an item's details) over the rectangle of
// the owner window, in the screens' look: the theme's text on the panel colour.
std::unique_ptr<CStatusInfoBar> makeTextPanel(const platform::Rect& rect, platform::WindowSurface* owner,
                                              int marginY = 0);
// The screens' look of a text panel someone else made: type and colours.
void setTextPanelLook(CStatusInfoBar& panel);

// The layout's help tip box: the tips of the owner window show there, on the panel colour.
void placeHelpTip(const platform::Rect& rect, platform::WindowSurface* owner);

// One of the program's sound effects, by file name, where the folder-and-settings object is.
void playSound(const char* name, bool asynchronous);

}  // namespace shell
