// Filing items into the collection's topic and rank folders, and throwing files away into
// "_Delete". Moves never replace another file; a file that cannot be moved stays where it is
// and its item keeps pointing at it.

#include <sys/stat.h>

#include <cerrno>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/SafeNames.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

namespace {

// The folder of that name in the parent: an existing one whatever its case, so that "Trip" and
// "trip" stay one folder, else a new one. "" when it can be neither found nor made.
std::string folderIn(const std::string& parent, const std::string& name)
{
    for (const std::string& entry : platform::listDirectory(parent, platform::ListFlags::Folders)) {
        if (platform::equalNoCase(entry, name))
            return parent + "/" + entry;
    }
    const std::string path = parent + "/" + name;
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && platform::isDirectory(path)))
        return path;
    return {};
}

}  // namespace

int CDirTree::FileAssetIntoFolder(CAssetBase* item)
{
    if (!item)
        return -1;
    if (item->topic.empty())
        item->topic = constants::kNoTopic;
    // A topic that cannot be a folder name of its own is filed with the items without one.
    std::string topicName = safenames::topicFolderName(item->topic, specialFolders);
    if (topicName.empty())
        topicName = constants::kNoTopic;
    const std::string topicFolder = folderIn(assetRoot, topicName);
    if (topicFolder.empty())
        return -3;
    // A rank without a name has no folder: its file would land in the topic folder itself.
    const std::string rankName = RankName(item->rank);
    const std::string rankFolder = rankName.empty() ? std::string() : folderIn(topicFolder, rankName);
    if (rankFolder.empty())
        return -4;

    if (platform::folderOf(item->path) == rankFolder)
        return 0;
    const std::string name = platform::fileNameOf(item->path);
    if (name.empty())
        return -5;
    const std::string target = rankFolder + "/" + name;
    platform::Result<std::string> placed = item->managedFile ? platform::moveNoReplace(item->path, target)
                                                             : platform::copyFile(item->path, target, false);
    if (!placed) {
        CLogger::Note("File not filed: " + placed.error());
        return -5;
    }
    item->path = *placed;
    // A copy in the collection's tree is the collection's own from now on.
    item->managedFile = true;
    return 0;
}

std::string CDirTree::MoveToDeleteFolder(const std::string& path)
{
    const std::string name = platform::fileNameOf(path);
    if (name.empty())
        return {};
    const std::string folder = assetRoot + "/" + specialFolders[kDeleteFolder];
    ::mkdir(folder.c_str(), 0777);
    platform::Result<std::string> placed = platform::moveNoReplace(path, folder + "/" + name);
    if (!placed) {
        CLogger::Note("File not thrown away: " + placed.error());
        return {};
    }
    return *placed;
}
