/*
 * Shows the save dialog modally over the work area and returns its DoModal result.
 */
#include "output/SaveShareOpener.h"

#include "output/CSaveDlg.h"

namespace output {

int runSaveAndShare(CBucketDisplay* workArea, QWidget* owner)
{
    CSaveDlg dialog(workArea, owner);
    return dialog.DoModal();
}

}  // namespace output
