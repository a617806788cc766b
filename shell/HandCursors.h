#pragma once

#include <QCursor>

namespace shell {

// The pointer over a scrollable area: an open hand where a drag may start, a closed hand while
// one runs. Drawn by the program, the same on every desktop.
QCursor handCursor(bool closed);

}  // namespace shell
