// The player window as the stand-alone player shows it: windowed in its control frame, a
// picture of the collection on screen.

#include "Screenshots.h"

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"

namespace {

QImage shootPlayer(screenshots::ShotContext& context)
{
    CBucketDisplay strip;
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

}  // namespace

QUORVANE_SCREENSHOT("player-windowed", shootPlayer);
