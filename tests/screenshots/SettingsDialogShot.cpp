// The slide-show settings dialog over a work area of the fixture's pictures, with a schedule
// from November 20 to February 10; and the add-to-collection question.

#include "Screenshots.h"

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "shell/CBucketDisplay.h"
#include "shows/CDlgAddSShowToDB.h"
#include "shows/CSShowSettingsDlg.h"

namespace {

QImage shootSettings(screenshots::ShotContext& context)
{
    CBucketDisplay workArea;
    for (CAssetBase* item : context.items())
        workArea.Add(*item);
    CAssetBucketDB& show = *workArea.GetBucket();
    show.SetName("Summer in the Garden");
    show.settings[CAssetBucketDB::kTransitionType] = CSShowSettingsDlg::kTypeCrossfade;
    show.settings[CAssetBucketDB::kBeginMonth] = 11;
    show.settings[CAssetBucketDB::kBeginDay] = 20;
    show.settings[CAssetBucketDB::kEndMonth] = 2;
    show.settings[CAssetBucketDB::kEndDay] = 10;
    show.settings[CAssetBucketDB::kPlaySunday] = 0;
    show.timespanFlag = 1;
    CSShowSettingsDlg dialog(&workArea);
    // The preview's filmstrip runs a little over a second; the shot shows it half way.
    return context.capture(dialog, 700);
}

QImage shootAdd(screenshots::ShotContext& context)
{
    CDlgAddSShowToDB dialog;
    return context.capture(dialog);
}

}  // namespace

QUORVANE_SCREENSHOT("settings-dialog", shootSettings);
QUORVANE_SCREENSHOT("add-to-collection", shootAdd);
