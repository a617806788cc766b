/*
 * Opens the choose screen modally, calls its OnDestroy once exec returns, then hands back exec's
 * result.
 */
#include "choose/ChooseOpener.h"

#include "choose/CRankDlg.h"
#include "shell/CInterModeDlg.h"

namespace choose {

int runChooseScreen(QWidget* owner, CInterModeDlg* interMode)
{
    CRankDlg screen(owner, interMode);
    const int result = screen.exec();
    screen.OnDestroy();
    return result;
}

}  // namespace choose
