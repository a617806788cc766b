// The player window as the stand-alone player shows it: windowed in its control frame, a
// picture of the collection on screen.

#include "Screenshots.h"

#include <QGuiApplication>
#include <QScreen>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "platform/DialogPlacement.h"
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

// The window at 800 x 600 from (100, 100), where a user left it, brought whole into the work
// area with its frame as the stand-alone player keeps a remembered place: on a screen of less
// room it moves up, or is made smaller.
platform::Rect windowedPlace(const CPlayerDlg& player)
{
    const QRect area =
        QGuiApplication::primaryScreen()->availableGeometry().marginsRemoved(platform::dialogFrame(player));
    return CPlayerDlg::KeepOnScreen(platform::Rect{100, 100, 100 + 801, 100 + 601},
                                    platform::Rect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
}

QImage shootPlayer(screenshots::ShotContext& context)
{
    CBucketDisplay strip;
    fillStrip(strip, context);
    CPlayerDlg player;
    const platform::Rect place = windowedPlace(player);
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
    const platform::Rect place = windowedPlace(player);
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
