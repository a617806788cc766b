#pragma once

#include <QCursor>
#include <QIcon>

namespace choose {

// The pictures of the editors' buttons and the pointers of the image editor's tools, drawn by
// the program so they look the same on every desktop.
enum class ToolPicture { Zoom, Rotate, Move, RedEye, TurnLeft, TurnRight, Play, Stop, Pause };

// The button picture in the colour of the application's button text, so it reads on the
// dialogs' buttons whatever their look.
QIcon toolIcon(ToolPicture picture);
// The pointer over the picture while the zoom, rotate or move tool is chosen.
QCursor toolCursor(ToolPicture picture);
// The rank's badge from the system folder (black is transparent), or a null icon without one.
QIcon rankIcon(int rank);

}  // namespace choose
