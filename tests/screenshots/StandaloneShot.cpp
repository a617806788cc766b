// The stand-alone player's "How to play file" box and the screen saver's configure dialog.

#include "Screenshots.h"

#include <QFileDialog>

#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "standalone/CHowToPlayDlg.h"
#include "standalone/CLullenApp.h"

namespace {

QImage shootHowToPlay(screenshots::ShotContext& context)
{
    // With the window manager's title bar, where there is one: the whole title must show.
    CHowToPlayDlg dialog(g_mainDB ? g_mainDB->GetCount() : -1);
    return context.captureOnScreen(dialog, false);
}

QImage shootLullenConfigure(screenshots::ShotContext& context)
{
    // A folder with a few shows, where a user would keep them.
    const std::string folder = context.collectionRoot() + "/_Slideshow";
    for (const char* name : {"Garden.qvr", "Holiday.qvr", "Trip.qvr"})
        QFile(QString::fromStdString(folder + "/" + name)).open(QIODevice::WriteOnly);
    const platform::ProgramKind kind = platform::programKind();
    platform::setProgramKind(platform::ProgramKind::ScreenSaver);
    const std::unique_ptr<QFileDialog> dialog = platform::makeFileDialog(nullptr, CLullenApp::ConfigureRequest());
    platform::setProgramKind(kind);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->resize(720, 440);
    return context.capture(*dialog, 400);
}

}  // namespace

QUORVANE_SCREENSHOT("how-to-play", shootHowToPlay);
QUORVANE_SCREENSHOT("lullen-configure", shootLullenConfigure);
