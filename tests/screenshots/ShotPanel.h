#pragma once

#include <memory>
#include <string>

class QWidget;

namespace screenshots {

// A desktop's panel along the bottom of the primary screen, for shots taken under a window
// manager: a dock window that reserves its rows (_NET_WM_STRUT_PARTIAL), so the window manager
// takes them out of the work area (_NET_WORKAREA) as it does for a desktop's own panel.
//
// Returns the panel once the application sees the smaller work area; null with the reason in
// error where there is no X server, no window manager that honours panels, or the work area
// did not change.
std::unique_ptr<QWidget> showPanel(int devicePixels, std::string& error);

}  // namespace screenshots
