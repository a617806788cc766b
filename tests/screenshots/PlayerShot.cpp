// The player window as the stand-alone player shows it: windowed in its control frame, a
// picture of the collection on screen.

#include "Screenshots.h"

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"

namespace {

// A strip of one picture of the collection that stays on screen for a minute.
void fillStrip(CBucketDisplay& strip, screenshots::ShotContext& context)
{
    for (CAssetBase* item : context.items()) {
        if (item->GetType() == CAssetBase::kTypeImage) {
            strip.Add(*item);
            break;
        }
    }
    CAssetBucketDB& list = *strip.GetBucket();
    list.settings[CAssetBucketDB::kShowTitles] = 0;
    list.settings[CAssetBucketDB::kTransitionType] = 3;
    list.settings[CAssetBucketDB::kTransitionTime] = 200;
    list.settings[CAssetBucketDB::kDisplayTime] = 60000;
}

QImage shootPlayer(screenshots::ShotContext& context)
{
    CBucketDisplay strip;
    fillStrip(strip, context);
    CPlayerDlg player;
    const platform::Rect place{100, 100, 100 + 801, 100 + 601};
    player.Setup(&strip, false, &place, false);
    player.LoadPlayerLayout();
    player.firstPaint = false;  // the show starts below, once the window is up
    player.show();
    context.settle(50);
    player.RelayoutBars();
    player.DrawBars();
    player.PlayManager()->Restart();
    return context.capture(player);
}

// The same window after its full-screen bar, the pointer showing: the frame's rows at the
// screen's edges, the picture between them.
QImage shootPlayerFullScreen(screenshots::ShotContext& context)
{
    CBucketDisplay strip;
    fillStrip(strip, context);
    CPlayerDlg player;
    const platform::Rect place{100, 100, 100 + 801, 100 + 601};
    player.Setup(&strip, false, &place, false);
    player.LoadPlayerLayout();
    player.firstPaint = false;
    player.show();
    context.settle(50);
    player.RelayoutBars();
    player.DrawBars();
    player.OnBarClicked(8);
    context.settle(50);
    player.PlayManager()->Restart();
    return context.capture(player);
}

}  // namespace

QUORVANE_SCREENSHOT("player-windowed", shootPlayer);
QUORVANE_SCREENSHOT("player-fullscreen", shootPlayerFullScreen);
