#include <QApplication>

#include <clocale>

#include "choose/ChooseOpener.h"
#include "choose/EditorOpeners.h"
#include "output/SaveShareOpener.h"
#include "output/PrintOpener.h"
#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/DialogLook.h"
#include "shell/ScreenOpeners.h"
#include "shows/CPlayerDlg.h"
#include "shows/CSShowDlg.h"
#include "shows/MosaicOpener.h"

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::Main);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zentrova"));
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    // Numbers and dates are formatted the same way whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    shell::applyDialogLook();

    platform::WorkFolders::cleanStale();
    // The screens and dialogs that live above shell/ (CHOOSE, USE, the player, the editors,
    // save and share, printing, the mosaic) are reached through the table of
    // shell/ScreenOpeners.h; every entry is set here, before the application object runs. An
    // entry left empty is a screen this program does not have: the main screen stays.
    shell::screenOpeners().chooseScreen = &choose::runChooseScreen;
    shell::screenOpeners().imageEditor = &choose::runImageEditor;
    shell::screenOpeners().player = &shows::RunPlayer;
    shell::screenOpeners().videoEditor = &choose::runVideoEditor;
    shell::screenOpeners().saveAndShare = &output::runSaveAndShare;
    shell::screenOpeners().useScreen = &shows::runUseScreen;
    shell::screenOpeners().printDialog = &output::RunPrintDialog;
    shell::screenOpeners().mosaicPicture = &shows::RunMosaicIntoPicture;
    int status = 0;
    {
        CTavinApp app;
        app.runMainScreen = [] {
            CTavinDlg mainScreen;
            return mainScreen.DoModal();
        };
        app.InitInstance();
        status = app.exitStatus();
    }
    platform::WorkFolders::removeOwn();
    return status;
}
