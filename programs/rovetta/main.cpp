/*
 * Runs the Rovetta player program: sets its program kind before the Qt application is made, names
 * it and gives it a window icon, fixes numbers and times to the C locale, then runs CRovettaApp on
 * the path taken from its arguments.
 */
#include <QApplication>
#include <QIcon>

#include <clocale>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "shell/DialogLook.h"
#include "standalone/CRovettaApp.h"
#include "standalone/CommandLines.h"

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::Player);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zentrova"));
    QApplication::setApplicationName(QStringLiteral("Rovetta"));
    QApplication::setDesktopFileName(QStringLiteral("quorvane-rovetta"));
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    shell::applyDialogLook();
    QApplication::setWindowIcon(QIcon(QString::fromStdString(platform::defaultSystemFolder() + "/icons/quorvane-rovetta.png")));

    std::vector<std::string> arguments;
    const QStringList given = QApplication::arguments();
    // Index 0 is the program's own name, so copying starts at 1.
    for (qsizetype i = 1; i < given.size(); ++i)
        arguments.push_back(given[i].toStdString());

    platform::WorkFolders::cleanStale();
    {
        // The app lives in its own block, so it is destroyed before WorkFolders::removeOwn() runs.
        CRovettaApp app;
        app.InitInstance(RovettaPathFromArguments(arguments));
    }
    platform::WorkFolders::removeOwn();
    return 0;
}
