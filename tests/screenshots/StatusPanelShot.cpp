// The item panel: a status panel showing the file information of a filed picture.

#include "Screenshots.h"

#include "collection/CAssetBase.h"
#include "shell/CStatusInfoBar.h"
#include "shell/ModeLayout.h"
#include "platform/WindowSurface.h"

namespace {

QImage shootItemPanel(screenshots::ShotContext& context)
{
    const auto items = context.items();
    if (items.empty())
        return {};
    platform::SurfaceWidget window;
    window.resize(240, 176);
    window.surface().fill(QColor(0x1F, 0x23, 0x29));

    CStatusInfoBar panel;
    panel.Create(platform::Rect{16, 16, 224, 160}, &window, kLayoutText, "", false);
    panel.SetFont("Arial", platform::colourRef(220, 220, 220), 1, 8);
    panel.fillColour = 0x006D615F;
    panel.SetItemInfo(items.front());
    panel.Draw();
    return context.capture(window);
}

}  // namespace

QUORVANE_SCREENSHOT("status-item-panel", shootItemPanel);
