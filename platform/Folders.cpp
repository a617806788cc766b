/*
 * Finds the program's desktop and data folders, and manages per-process work folders under the
 * user's cache. Paths come back with trailing slashes trimmed. Each work folder is named
 * "p<pid>-<n>": newUnpackFolder and scratchFolder make them, removeOwn deletes this process's own
 * by prefix, and cleanStale deletes those whose pid no longer passes a signal-0 check. Both
 * removals end by trying to remove the base, which succeeds only when it is empty.
 */
#include "platform/Folders.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/FileOps.h"
#include "platform/ProgramKind.h"

namespace platform {

namespace {

std::string stripSlash(std::string p)
{
    // A lone "/" is kept: "/usr//" becomes "/usr", while "/" stays "/".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string standardLocation(QStandardPaths::StandardLocation loc)
{
    return stripSlash(QStandardPaths::writableLocation(loc).toStdString());
}

std::string processPrefix() { return "p" + std::to_string(::getpid()) + "-"; }

// Parses the pid of a work folder named "p<pid>-<n>"; 0 when the name is not one of ours.
pid_t ownerOf(const std::string& name)
{
    if (name.size() < 3 || name[0] != 'p')
        return 0;
    const size_t dash = name.find('-');
    // A dash at index 1 means "p-..." with no digits, so the name is not one of ours.
    if (dash == std::string::npos || dash == 1)
        return 0;
    pid_t pid = 0;
    for (size_t i = 1; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
        // Larger values are rejected as not ours; the cap also keeps the running sum far from
        // overflowing pid_t.
        if (pid > 4194304)
            return 0;
    }
    return pid;
}

// Signal 0 only tests for the process; EPERM means it exists under another user, so it counts as
// running.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string homeFolder() { return stripSlash(QDir::homePath().toStdString()); }

std::string picturesFolder() { return standardLocation(QStandardPaths::PicturesLocation); }

std::string musicFolder() { return standardLocation(QStandardPaths::MusicLocation); }

std::string programFolder()
{
    if (QCoreApplication::instance())
        return stripSlash(QCoreApplication::applicationDirPath().toStdString());
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without an application object or a readable /proc/self/exe, the current folder stands in.
    return ec ? std::string(".") : stripSlash(exe.parent_path().string());
}

std::string defaultSystemFolder()
{
    const QByteArray env = qgetenv("QUORVANE_SYSTEM_DIR");
    if (!env.isEmpty())
        return stripSlash(env.toStdString());
    const std::string bin = programFolder();
    const std::string installed = bin + "/../share/quorvane/Data";
    // The installed layout wins over the build tree; cleanPath collapses the "..".
    if (QFileInfo(QString::fromStdString(installed)).isDir())
        return stripSlash(QDir::cleanPath(QString::fromStdString(installed)).toStdString());
    return bin + "/Data";
}

bool holdsProgramData(const std::string& folder)
{
    return !folder.empty() && QFileInfo(QString::fromStdString(folder + "/TOCMode.txt")).isFile();
}

std::string defaultCollectionRoot() { return picturesFolder() + "/KVT"; }

std::string WorkFolders::base()
{
    const char* leaf = programKind() == ProgramKind::ScreenSaver ? "tempss" : "temp";
    return standardLocation(QStandardPaths::GenericCacheLocation) + "/quorvane/" + leaf;
}

std::string WorkFolders::newUnpackFolder()
{
    static std::atomic<int> counter{0};
    const std::string root = base();
    for (int tries = 0; tries < 1000; ++tries) {
        // Another program of ours may remove the base when it leaves it empty: it is made
        // again for each try.
        if (!QDir().mkpath(QString::fromStdString(root)))
            return {};
        const std::string path = root + "/" + processPrefix() + std::to_string(++counter);
        // EEXIST (a name still held, e.g. by an earlier process with the same pid) moves on to the
        // next counter value; ENOENT (the base removed meanwhile) retries after mkpath.
        if (::mkdir(path.c_str(), 0700) == 0)
            return path;
        if (errno != EEXIST && errno != ENOENT)
            return {};
    }
    return {};
}

std::string WorkFolders::scratchFolder()
{
    // Suffix 0 is never produced by newUnpackFolder, whose counter starts at 1, so the names
    // cannot clash.
    const std::string path = base() + "/" + processPrefix() + "0";
    // As above: the base may go between its making and the folder's.
    for (int tries = 0; tries < 10; ++tries) {
        if (QDir().mkpath(QString::fromStdString(path)))
            break;
    }
    // The path is returned even when all ten attempts failed.
    return path;
}

void WorkFolders::removeOwn()
{
    const std::string root = base();
    const std::string prefix = processPrefix();
    for (const std::string& name : listDirectory(root, ListFlags::Folders)) {
        // The prefix ends with the dash, so "p12-" does not match "p123-4".
        if (name.rfind(prefix, 0) == 0)
            removeTree(root + "/" + name);
    }
    removeBaseIfUnused();
}

void WorkFolders::cleanStale()
{
    const std::string root = base();
    for (const std::string& name : listDirectory(root, ListFlags::Folders)) {
        const pid_t pid = ownerOf(name);
        // Names that parse to 0 and this process's own folders are skipped.
        if (pid > 0 && pid != ::getpid() && !processRuns(pid))
            removeTree(root + "/" + name);
    }
    removeBaseIfUnused();
}

void WorkFolders::removeBaseIfUnused()
{
    // Only an empty folder goes: one that holds a folder of a program still running stays.
    ::rmdir(base().c_str());
}

}  // namespace platform
