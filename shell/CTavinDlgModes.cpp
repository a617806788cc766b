// The mode loop: the CHOOSE and USE screens, the options, quitting, and the gallery start.
//
// A screen says where to go next by setting the application's next-mode code before it
// closes. Its exec() returns here, and only then does the next screen open: one loop, so
// switching between the screens any number of times never deepens the stack.

#include <QCoreApplication>

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "imaging/Constants.h"
#include "shell/BitmapScreen.h"
#include "shell/COptionsDlg.h"
#include "shell/CInterModeDlg.h"
#include "shell/CTavinDlg.h"
#include "shell/ScreenOpeners.h"
#include "platform/Services.h"

namespace {

CTavinApp::NextMode nextMode() { return g_app ? g_app->nextMode : CTavinApp::kModeQuit; }

void setNextMode(CTavinApp::NextMode code)
{
    if (g_app)
        g_app->nextMode = code;
}

}  // namespace

void CTavinDlg::OnChooseMode()
{
    setNextMode(CTavinApp::kModeChoose);
    DispatchNextMode();
}

void CTavinDlg::OnUseMode()
{
    setNextMode(CTavinApp::kModeUse);
    DispatchNextMode();
}

void CTavinDlg::OnOptions()
{
    setNextMode(CTavinApp::kModeOptions);
    DispatchNextMode();
}

void CTavinDlg::DispatchNextMode()
{
    // A screen that runs inside the loop leaves its code for the loop: never a second loop.
    if (m_inModes)
        return;
    m_inModes = true;
    for (bool more = true; more;) {
        switch (nextMode()) {
        case CTavinApp::kModeChoose: RunChooseScreen(); break;
        case CTavinApp::kModeUseNew:
        case CTavinApp::kModeUse: RunUseScreen(); break;
        case CTavinApp::kModeOptions:
            // The options are no screen of the loop: the code is not consulted after them.
            RunOptions();
            setNextMode(CTavinApp::kModeQuit);
            more = false;
            break;
        case CTavinApp::kModeQuit:
            Quit();
            more = false;
            break;
        case CTavinApp::kModeMain:
            ShowMainScreen();
            more = false;
            break;
        default: more = false; break;
        }
    }
    m_inModes = false;
}

CInterModeDlg* CTavinDlg::NewInterModeWindow()
{
    m_interMode = std::make_unique<CInterModeDlg>();
    m_interMode->showInFront();
    return m_interMode.get();
}

void CTavinDlg::HideForScreen() { hide(); }

void CTavinDlg::ReturnFromScreen()
{
    // A screen that could not be made, or ended before its content was loaded, leaves the
    // inter-mode window standing; it never stays in front of the main screen.
    if (m_interMode)
        m_interMode->hide();
    showNormal();
}

void CTavinDlg::RunChooseScreen()
{
    const auto& open = shell::screenOpeners().chooseScreen;
    if (!open) {
        // This program has no CHOOSE screen: the main screen stays.
        CLogger::Note("CHOOSE is not part of this program.");
        setNextMode(CTavinApp::kModeMain);
        return;
    }
    shell::playSound(constants::kSoundModeSwitch, false);
    CInterModeDlg* interMode = NewInterModeWindow();
    setNextMode(CTavinApp::kModeQuit);
    HideForScreen();
    open(this, interMode);
    ReturnFromScreen();
}

void CTavinDlg::RunUseScreen()
{
    const auto& open = shell::screenOpeners().useScreen;
    if (!open) {
        CLogger::Note("USE is not part of this program.");
        setNextMode(CTavinApp::kModeMain);
        return;
    }
    shell::playSound(constants::kSoundModeSwitch, false);
    CInterModeDlg* interMode = NewInterModeWindow();
    setNextMode(CTavinApp::kModeQuit);
    const int makeShow = g_app ? g_app->makeShow : 0;
    if (g_app)
        g_app->makeShow = 0;
    HideForScreen();
    // A screen that cannot be made returns -1 and leaves the code at quit.
    open(this, interMode, makeShow);
    ReturnFromScreen();
}

void CTavinDlg::RunOptions()
{
    shell::playSound(constants::kSoundModeSwitch, false);
    {
        COptionsDlg dialog(this);
        dialog.exec();
    }
    // The options can send the collection's files back to the folders to search: count again.
    DrawScreen(true);
}

void CTavinDlg::Quit()
{
    // The main screen's modal run ends; the application object tears everything down.
    done(kResultOk);
}

void CTavinDlg::ShowMainScreen()
{
    setNextMode(CTavinApp::kModeQuit);
    if (m_interMode)
        m_interMode->hide();
    showNormal();
    raise();
    activateWindow();
    DrawScreen(true);
}

std::string CTavinDlg::GalleryExecutable()
{
    return QCoreApplication::applicationDirPath().toStdString() + "/gallery";
}

std::vector<std::string> CTavinDlg::GalleryArguments(const std::string& path)
{
    std::vector<std::string> argv{"gallery"};
    if (!path.empty())
        argv.push_back(path);
    return argv;
}

void CTavinDlg::LaunchGallery(const std::string& path)
{
    const std::string executable = GalleryExecutable();
    const int result = platform::Services::processLaunch().runAndWait(executable, GalleryArguments(path));
    if (result == -1)
        CLogger::Note("The gallery could not be started: " + executable);
    // The gallery may have been over the window a long time: show it as it is now.
    DrawScreen(false);
}
