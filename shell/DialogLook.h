#pragma once

#include <QFont>
#include <QPalette>

// The look of the dialogs built from standard controls (options, editors, settings, saving,
// printing, about, ...): the bitmap screens' palette, accent and typeface (shell/Look.h) given
// to Qt's Fusion style, so a dialog opened over a dark screen is dark too. It is set once for
// the whole application; a dialog never picks colours of its own, nor its place on the screen
// (platform/DialogPlacement.h).
namespace shell {

// Sets the style (Fusion, with the dialogs' own small pictures: shell/DialogIcons.h), palette and
// font on the application, and places every dialog whole on its owner's screen. Every program's main() calls it right after making its QApplication and
// before it opens any window.
void applyDialogLook();

// What applyDialogLook sets, for a widget that must show the dialog look on its own.
QPalette dialogPalette();
QFont dialogFont();

}  // namespace shell
