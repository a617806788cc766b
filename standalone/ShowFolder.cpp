/*
 * Splits the chosen path at its last slash, lists the folder's "*.qvr" files and stores each as a
 * full path. The chosen file's index is its exact name if present, else the first case-blind
 * match, else 0.
 */
#include "standalone/ShowFolder.h"

#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

ShowFolderList ListShowsBeside(const std::string& chosenPath)
{
    ShowFolderList list;
    const std::string folder = FolderOf(chosenPath);
    if (folder.empty())
        return list;
    const std::string chosenName = chosenPath.substr(folder.size());
    const std::vector<std::string> names = platform::listDirectory(folder, platform::ListFlags::Files, "*.qvr");
    int exact = -1;
    int caseBlind = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        list.paths.push_back(folder + names[i]);
        if (exact < 0 && names[i] == chosenName)
            exact = int(i);
        if (caseBlind < 0 && platform::equalNoCase(names[i], chosenName))
            caseBlind = int(i);
    }
    // With names "a.qvr" and "B.qvr" and "b.qvr" chosen, exact stays -1 and caseBlind is 1, so
    // start is 1.
    list.start = exact >= 0 ? exact : caseBlind >= 0 ? caseBlind : 0;
    return list;
}
