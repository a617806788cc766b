/*
 * Runs the gallery program: sets its program kind and Qt names, fixes numbers and times to the C
 * locale, then runs CGalleryApp between cleaning stale work folders and removing its own.
 */
#include <QApplication>

#include <clocale>

#include "gallery/CGalleryApp.h"
#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "shell/DialogLook.h"

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::Gallery);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zentrova"));
    QApplication::setApplicationName(QStringLiteral("gallery"));
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    shell::applyDialogLook();

    platform::WorkFolders::cleanStale();
    {
        // The app lives in its own block, so it is destroyed before WorkFolders::removeOwn() runs.
        CGalleryApp app;
        app.InitInstance(ShowPathFromArguments(argc, argv));
    }
    platform::WorkFolders::removeOwn();
    return 0;
}
