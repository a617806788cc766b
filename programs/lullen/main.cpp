#include <QApplication>
#include <QIcon>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "shell/DialogLook.h"
#include "standalone/CLullenApp.h"
#include "standalone/CommandLines.h"

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::ScreenSaver);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zentrova"));
    QApplication::setApplicationName(QStringLiteral("Lullen"));
    QApplication::setDesktopFileName(QStringLiteral("quorvane-lullen"));
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    shell::applyDialogLook();
    QApplication::setWindowIcon(QIcon(QString::fromStdString(platform::defaultSystemFolder() + "/icons/quorvane-lullen.png")));

    // The arguments as the host gave them, without the ones Qt took for itself.
    std::vector<std::string> arguments;
    const QStringList given = QApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i)
        arguments.push_back(given[i].toStdString());

    platform::WorkFolders::cleanStale();
    {
        CLullenApp app;
        // XScreenSaver and the hosts that follow it name the window to draw into here.
        const char* hostWindow = std::getenv("XSCREENSAVER_WINDOW");
        app.InitInstance(ParseLullenArguments(arguments, hostWindow ? hostWindow : ""));
    }
    platform::WorkFolders::removeOwn();
    return 0;
}
