#include "collection/CollectionLock.h"

#include <map>
#include <mutex>

#include "collection/CLogger.h"
#include "platform/FileOps.h"

namespace {

// The locks this process holds, by lock file, with the number of holders of each.
struct HeldLock {
    platform::FileLock lock;
    int holders = 0;
};

std::mutex& heldMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, HeldLock>& heldLocks()
{
    static std::map<std::string, HeldLock> locks;
    return locks;
}

}  // namespace

CollectionLock::CollectionLock(const std::string& dataFolder) : m_path(dataFolder + "/" + kFileName)
{
    std::lock_guard guard(heldMutex());
    HeldLock& entry = heldLocks()[m_path];
    if (entry.holders == 0) {
        switch (entry.lock.tryTake(m_path)) {
        case platform::FileLock::Outcome::Taken: break;
        case platform::FileLock::Outcome::NoFile:
            // Nothing can be written into such a folder by anyone; the program goes on and its
            // saves say why they fail.
            CLogger::Note("No lock could be made in " + dataFolder + ".");
            break;
        case platform::FileLock::Outcome::HeldElsewhere:
            heldLocks().erase(m_path);
            return;
        }
    }
    ++entry.holders;
    m_held = true;
}

CollectionLock::~CollectionLock()
{
    if (!m_held)
        return;
    std::lock_guard guard(heldMutex());
    auto it = heldLocks().find(m_path);
    if (it != heldLocks().end() && --it->second.holders == 0)
        heldLocks().erase(it);
}
