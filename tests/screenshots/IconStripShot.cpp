// The USE screen's icon strip over the fixture collection: the grid with one icon under the
// pointer (outline and item panel), the grid in half size, and the scattered layout.

#include "Screenshots.h"

#include <memory>

#include "collection/CAssetBase.h"
#include "collection/CGizmoBucketDB.h"
#include "platform/WindowSurface.h"
#include "shell/CIconDisplay.h"

namespace {

constexpr platform::Rect kBox{16, 16, 624, 376};

QImage shootStrip(screenshots::ShotContext& context, bool grid, bool full)
{
    // The strip's own window for the shot: a bare panel, no window of the programs', so no
    // frame of the window manager's around it.
    platform::SurfaceWidget window(nullptr);
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(640, 568);
    window.surface().fill(QColor(0x1F, 0x23, 0x29));
    CIconDisplay strip;
    strip.Create(kBox, &window, "IconBox");
    int index = 0;
    for (CAssetBase* item : context.items())
        strip.GetList()->AddCopy(*item, index++, nullptr);
    strip.GetList()->SetDisplaySize(CIconDisplay::kDisplaySide, CIconDisplay::kDisplaySide);
    strip.gridLayout = grid;
    strip.SetZoom(full);
    if (grid && !strip.PictureRects().empty()) {
        const platform::Rect& p = strip.PictureRects()[1];
        strip.OnMouseMove(0, {kBox.left + (p.left + p.right) / 2, kBox.top + (p.top + p.bottom) / 2});
    }
    const QImage shot = context.capture(window);
    strip.Release();
    return shot;
}

QImage shootGrid(screenshots::ShotContext& context) { return shootStrip(context, true, true); }
QImage shootHalfGrid(screenshots::ShotContext& context) { return shootStrip(context, true, false); }
QImage shootScattered(screenshots::ShotContext& context) { return shootStrip(context, false, true); }

}  // namespace

QUORVANE_SCREENSHOT("icon-strip-grid", shootGrid);
QUORVANE_SCREENSHOT("icon-strip-grid-half", shootHalfGrid);
QUORVANE_SCREENSHOT("icon-strip-scattered", shootScattered);
