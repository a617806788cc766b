// The CHOOSE screen over the fixture's waiting pictures: loaded, the first one ranked and moved
// into the judged strip, the next one in the show box.

#include "Screenshots.h"

#include "choose/CRankDlg.h"
#include "shell/CBucketDisplay.h"

namespace {

QImage shootChoose(screenshots::ShotContext& context)
{
    CRankDlg screen;
    screen.show();
    context.settle(300);
    screen.manager().RankShowItem(3);
    screen.manager().MoveToDestination(true, true);
    const QImage picture = context.capture(screen, 600);
    // The shot files nothing: the fixture stays as it is for the shots after it.
    if (CBucketDisplay* judged = screen.destBox())
        judged->ClearBucket();
    return picture;
}

}  // namespace

QUORVANE_SCREENSHOT("choose", shootChoose);
