#pragma once

#include <functional>
#include <optional>

#include "platform/Geometry.h"

class CAssetBase;
class CBucketDisplay;
class CInterModeDlg;
class Img32;
class QWidget;

namespace shell {

// What the thumbnail strip asks of the player window: play the strip's list full screen, or
// windowed inside a rectangle of the caller's window (the main screen's intro show).
struct PlayRequest {
    // The strip whose working list is played; the player plays a copy of it.
    CBucketDisplay* source = nullptr;
    QWidget* owner = nullptr;
    // Set: the show plays embedded in this rectangle, windowed. Empty: full screen.
    std::optional<platform::Rect> rect;
    bool loop = false;
};

struct PlayResult {
    int result = 2;        // the player window's close code: 1 the show ended, 2 cancelled
    bool escaped = false;  // the user stopped the show with Escape
};

// What a screen hands an editor: one item, changed only when the editor ends with OK, and
// whether to offer "Apply to Work Area copy only" (shown only for an item of the collection).
struct EditRequest {
    CAssetBase* item = nullptr;
    QWidget* owner = nullptr;
    bool copyOnlyRequest = false;
};

struct EditResult {
    int result = 2;         // 1 OK (the item holds the edits, rank, topic and caption), 2 Cancel
    bool copyOnly = false;  // the state of "Apply to Work Area copy only" on OK
};

// What the USE screen hands the print dialog: the work area's strip, whose items print in
// order. The strip must outlive the dialog.
struct PrintRequest {
    CBucketDisplay* source = nullptr;
    QWidget* owner = nullptr;
};

// A photo mosaic drawn into a picture of the caller's (a printed poster page, a saved mosaic)
// while a small progress window stands in front: the mosaic's own screen (shows/) does it for
// dialogs in its sibling folders.
struct MosaicPictureRequest {
    // The chosen picture. It never becomes a tile of its own mosaic.
    const CAssetBase* target = nullptr;
    // When set, the target as already drawn over the canvas (row 0 its top row), used in place
    // of the item's picture: at the canvas size, or smaller (each tile takes the colour of its
    // part of it).
    const Img32* targetPicture = nullptr;
    // Made at the canvas size, row 0 its top row; a picture of that size already is drawn into.
    Img32* picture = nullptr;
    QWidget* owner = nullptr;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int tileSize = 32;
    // When not empty, this part of the fitted target (canvas coordinates) fills the canvas.
    platform::Rect crop;
    // Tiles only over the target, not over the canvas around it.
    bool targetAreaOnly = false;
    // The "too few pictures" warning; a job of several mosaics warns with its first only.
    bool warnFewPictures = true;
};

// The screens that shell/ opens but does not hold. The CHOOSE screen (choose/), the USE
// screen and the player window (shows/) live in folders above shell/, which depend on
// shell/; shell/ reaches them only through this table, so the layers keep pointing one way.
// The program's main() fills the table in before anything runs; an entry left empty is a
// screen that program does not have: the main screen then stays where it is (a screen that
// exists but cannot be made returns -1, and the program quits), and the strip plays nothing.
//
// A screen in one of the folders above that opens a screen of a sibling folder (the USE
// screen opening an editor or the print dialog) goes through an entry added here as well.
struct ScreenOpeners {
    // Runs the CHOOSE screen modally for the (hidden) main window, handing it the inter-mode
    // window to close once its content is loaded. Returns the dialog's result, -1 when the
    // screen could not be made.
    std::function<int(QWidget* owner, CInterModeDlg* interMode)> chooseScreen;
    // The same for the USE screen; makeShow is the mode loop's make-show flag.
    std::function<int(QWidget* owner, CInterModeDlg* interMode, int makeShow)> useScreen;
    // Runs the player window modally over the request's list.
    std::function<PlayResult(const PlayRequest& request)> player;
    // The image editor over a picture item (choose/).
    std::function<EditResult(const EditRequest& request)> imageEditor;
    // The video preview and clip maker over a video item and its file (choose/).
    std::function<EditResult(const EditRequest& request)> videoEditor;
    // The save-and-share dialog over the USE screen's work area (output/); its result is 1
    // (Done) or 2 (closed).
    std::function<int(CBucketDisplay* workArea, QWidget* owner)> saveAndShare;
    // The print dialog (output/): 1 when pages were printed, 2 otherwise.
    std::function<int(const PrintRequest& request)> printDialog;
    // The photo mosaic into the caller's picture (shows/): 1 when it was drawn, 2 when it was
    // cancelled or could not be drawn (the mosaic said why).
    std::function<int(const MosaicPictureRequest& request)> mosaicPicture;
};

// The process-wide table.
ScreenOpeners& screenOpeners();

}  // namespace shell
