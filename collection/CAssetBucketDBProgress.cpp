// Loading a working list's display images while the window stays alive: a progress text, and
// a key that stops the loading.

#include <string>

#include "collection/CAssetBucketDB.h"
#include "platform/DeviceContext.h"
#include "platform/PumpScope.h"
#include "platform/WindowSurface.h"

namespace {

constexpr platform::ColourRef kProgressBackground = platform::colourRef(197, 234, 238);
constexpr int kProgressX = 580;
constexpr int kProgressY = 400;
constexpr int kStopHintY = 420;

void showProgress(platform::WindowSurface& window, int index, int count)
{
    if (window.surface().isNull())
        return;
    {
        platform::DeviceContext dc(window.surface());
        dc.setBackgroundMode(platform::BackgroundMode::Opaque);
        dc.setBackgroundColour(kProgressBackground);
        dc.textOut(kProgressX, kProgressY,
                   "Loading Content: " + std::to_string(index) + " of " + std::to_string(count));
        dc.textOut(kProgressX, kStopHintY, std::string("Hit any key to STOP"));
    }
    window.invalidate();
}

}  // namespace

int CAssetBucketDB::LoadDisplayImagesWithProgress(platform::WindowSurface* window)
{
    platform::PumpScope scope(platform::PumpPolicy::SwallowKeys);
    for (int i = 0; i < GetCount(); ++i) {
        if (window)
            showProgress(*window, i, GetCount());
        scope.pumpOnce();
        if (scope.keySeen()) {
            TruncateFrom(i);
            return 0;
        }
        // What the pump delivered may have shortened the list.
        if (i >= GetCount())
            break;
        LoadDisplayImage(i);
    }
    return 1;
}
