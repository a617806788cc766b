#include "standalone/CLullenApp.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>

#include <optional>

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/ProcessObjects.h"
#include "imaging/Constants.h"
#include "platform/Folders.h"
#include "platform/HostWindow.h"
#include "platform/Priority.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"
#include "standalone/CDlgBackground.h"
#include "standalone/CDlgPreview.h"
#include "standalone/ShowFolder.h"

CLullenApp::CLullenApp()
{
    runBackground = [](CDlgBackground& background) { return background.exec(); };
    lowerPriority = [] { platform::lowerToLowestPriority(); };
}

CLullenApp::~CLullenApp() = default;

bool CLullenApp::InitInstance(const LullenCommand& command)
{
    platform::setProgramKind(platform::ProgramKind::ScreenSaver);
    m_signals = std::make_unique<platform::TerminationSignals>();
    QObject::connect(m_signals.get(), &platform::TerminationSignals::received,
                     [this](int number) { EndFromSignal(number); });
    switch (command.mode) {
    case LullenCommand::kConfigure: Configure(); break;
    case LullenCommand::kPreview: Preview(command.parentWindow); break;
    case LullenCommand::kTest: platform::messageBox(nullptr, "Test", kCaption); break;
    case LullenCommand::kPasswordChange: platform::messageBox(nullptr, "PasswordChange", kCaption); break;
    default: Run(command.parentWindow); break;
    }
    m_signals.reset();
    return false;
}

platform::FileDialogRequest CLullenApp::ConfigureRequest()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::OpenOne;
    request.title = "Lullen: choose a show; the screen saver plays the shows of its folder";
    request.filter = constants::kShowFileFilter;
    request.startFolder = platform::SettingsStore(platform::SettingsStore::Scope::Profile).readString(kFolderValue).value_or("");
    if (request.startFolder.empty() && g_dirTree)
        request.startFolder = g_dirTree->assetRoot + "/" + g_dirTree->specialFolders[CDirTree::kSlideshowFolder];
    return request;
}

void CLullenApp::Configure()
{
    ProcessObjects objects(platform::ProgramKind::ScreenSaver, false);
    const platform::FileDialogResult chosen = platform::Services::filePicker().run(nullptr, ConfigureRequest());
    if (!chosen.accepted || chosen.files.empty() || m_endingSignal != 0)
        return;
    platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    const std::string& path = chosen.files.front();
    profile.writeString(kShowFileValue, path);
    const std::string folder = FolderOf(path);
    if (!folder.empty())
        profile.writeString(kFolderValue, folder);
    profile.sync();
    // The choice is told back: which show, and the folder whose shows play.
    platform::messageBox(nullptr, kConfiguredStart + path.substr(folder.size()) + ":\n" + folder, kCaption,
                         platform::Buttons::Ok, platform::Icon::Information);
}

void CLullenApp::Preview(uint64_t parentWindow)
{
    ProcessObjects objects(platform::ProgramKind::ScreenSaver, false);
    // The id must name a window of the X server, as for a run inside a host's window: any
    // number makes a foreign window object, whether a window has that id or not.
    std::optional<platform::HostWindow> host;
    if (parentWindow != 0)
        host.emplace(parentWindow);
    if (!host || !host->attached()) {
        platform::messageBox(nullptr, "failed", kCaption);
        platform::messageBox(nullptr, "failed dlg", kCaption);
        return;
    }
    // The preview lasts as long as the host's window: a settings dialog destroys it when it
    // closes or shows another screen saver. The loop waits for events, never spinning.
    QEventLoop loop;
    host->onGone = [&loop] { loop.quit(); };
    CDlgPreview preview;
    host->embed(preview);
    preview.setGeometry(host->area());
    preview.show();
    m_previewLoop = &loop;
    if (m_endingSignal == 0 && !host->gone())
        loop.exec();
    m_previewLoop = nullptr;
    host->onGone = nullptr;
}

void CLullenApp::Run(uint64_t hostWindow)
{
    // Inside a host's window the host covers the screen and keeps the input; the shows play
    // in its window until it ends the screen saver.
    std::optional<platform::HostWindow> host;
    if (hostWindow != 0) {
        host.emplace(hostWindow);
        if (!host->attached()) {
            qWarning("lullen: there is no window 0x%llx to draw into", static_cast<unsigned long long>(hostWindow));
            return;
        }
        // A host that destroys its window ends the screen saver as its signal would.
        host->onGone = [this] { EndRun(); };
    }
    const std::string showPath =
        platform::SettingsStore(platform::SettingsStore::Scope::Profile).readString(kShowFileValue).value_or("");
    // The screen saver yields to every other program for the whole run.
    lowerPriority();
    // Shows unpack into "tempss": whatever runs that have ended left there goes first.
    platform::WorkFolders::cleanStale();
    {
        // The database stays empty: a mosaic show loads it when it needs the collection's pictures.
        ProcessObjects objects(platform::ProgramKind::ScreenSaver);
        CDlgBackground background(showPath);
        m_background = &background;
        if (m_endingSignal == 0 && !(host && host->gone()))
            runBackground(background);
        m_background = nullptr;
    }
    platform::WorkFolders::removeOwn();
}

void CLullenApp::EndRun()
{
    if (m_background)
        m_background->EndRotation();
}

void CLullenApp::EndFromSignal(int signalNumber)
{
    m_endingSignal = signalNumber;
    EndRun();
    if (m_previewLoop)
        m_previewLoop->quit();
    // Dialogs of the other modes (the configure file dialog, a message box) close as cancelled.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal())
            window->close();
    }
}
