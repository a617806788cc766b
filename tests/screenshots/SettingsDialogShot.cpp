// The slide-show settings dialog over a work area of the fixture's pictures, with a schedule
// from November 20 to February 10, alone and on the whole screen; and the add-to-collection
// question.

#include "Screenshots.h"

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "shell/CBucketDisplay.h"
#include "shows/CDlgAddSShowToDB.h"
#include "shows/CSShowSettingsDlg.h"

namespace {

// The dialog over a show of the fixture's pictures; with wholeScreen the screen as it shows
// then, the dialog in its frame inside the work area.
QImage shootSettingsDialog(screenshots::ShotContext& context, bool wholeScreen)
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
    return wholeScreen ? context.captureOnScreen(dialog, true, 700) : context.capture(dialog, 700);
}

QImage shootSettings(screenshots::ShotContext& context) { return shootSettingsDialog(context, false); }
QImage shootSettingsOnScreen(screenshots::ShotContext& context) { return shootSettingsDialog(context, true); }

QImage shootAdd(screenshots::ShotContext& context)
{
    CDlgAddSShowToDB dialog;
    return context.capture(dialog);
}

}  // namespace

QUORVANE_SCREENSHOT("settings-dialog", shootSettings);
QUORVANE_SCREENSHOT("settings-dialog-screen", shootSettingsOnScreen);
QUORVANE_SCREENSHOT("add-to-collection", shootAdd);
