/*
 * Opens the print dialog over the request's source and owner, reducing its result to ok or cancel.
 */
#include "output/PrintOpener.h"

#include "output/CPrintDlg.h"

namespace output {

int RunPrintDialog(const shell::PrintRequest& request)
{
    CPrintDlg dialog(request.source, request.owner);
    return dialog.exec() == CPrintDlg::kResultOk ? CPrintDlg::kResultOk : CPrintDlg::kResultCancel;
}

}  // namespace output
