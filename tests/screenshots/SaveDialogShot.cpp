// The save-and-share dialog over a work area of the fixture collection's pictures, as a show
// and as separate images; the e-mail dialog with its fields filled in.

#include "Screenshots.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "collection/CAssetBase.h"
#include "output/CEMailDlg.h"
#include "output/CSaveDlg.h"
#include "shell/CBucketDisplay.h"

namespace {

// Passes each item of image type, in database order, into the work area and leaves every other
// kind out, so the dialogs below see only pictures.
void fillWorkArea(CBucketDisplay& workArea, screenshots::ShotContext& context)
{
    for (CAssetBase* item : context.items()) {
        if (item->GetType() == CAssetBase::kTypeImage)
            workArea.Add(*item);
    }
}

QImage shootSaveDialog(screenshots::ShotContext& context)
{
    CBucketDisplay workArea;
    fillWorkArea(workArea, context);
    CSaveDlg dialog(&workArea);
    return context.capture(dialog);
}

// The dialog is shown first and the radio button named "1142" is then clicked. If no such child is
// found, the shot still succeeds with the dialog in its default choice, as long as something is
// drawn.
QImage shootSaveDialogSeparate(screenshots::ShotContext& context)
{
    CBucketDisplay workArea;
    fillWorkArea(workArea, context);
    CSaveDlg dialog(&workArea);
    dialog.show();
    if (auto* separate = dialog.findChild<QRadioButton*>(QStringLiteral("1142")))
        separate->click();
    return context.capture(dialog);
}

// Each field is looked up by its object name and filled in only if found. A field that is missing
// stays empty rather than failing the shot.
QImage shootEmailDialog(screenshots::ShotContext& context)
{
    CEMailDlg dialog;
    if (auto* to = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1025")))
        to->setPlainText(QStringLiteral("anna@example.org; ben@example.org"));
    if (auto* subject = dialog.findChild<QLineEdit*>(QStringLiteral("1072")))
        subject->setText(QStringLiteral("Our holiday"));
    if (auto* message = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1111")))
        message->setPlainText(QStringLiteral("Here is the show of our holiday.\nHave a look!"));
    return context.capture(dialog);
}

}  // namespace

// Each name becomes the file name of the written picture, such as save-dialog.png.
QUORVANE_SCREENSHOT("save-dialog", shootSaveDialog);
QUORVANE_SCREENSHOT("save-dialog-separate", shootSaveDialogSeparate);
QUORVANE_SCREENSHOT("email-dialog", shootEmailDialog);
