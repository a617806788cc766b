// The advanced options dialog, after a clean of the fixture collection.

#include "Screenshots.h"

#include <QPushButton>

#include "shell/COptionsDlg.h"

namespace {

QImage shootOptions(screenshots::ShotContext& context)
{
    COptionsDlg dialog;
    dialog.show();
    if (auto* clean = dialog.findChild<QPushButton*>("1116"))
        clean->click();
    return context.capture(dialog);
}

}  // namespace

QUORVANE_SCREENSHOT("options-dialog", shootOptions);
