#include "platform/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/FileFaults.h"
#include "platform/LogHook.h"

namespace platform {

namespace {

RenameFunction& renameHook()
{
    static RenameFunction hook;
    return hook;
}

int renameNoReplace(const std::string& from, const std::string& to)
{
    if (filefaults::fails(FileStep::Rename, to))
        return -1;
    if (renameHook())
        return renameHook()(from, to);
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

// Renames a finished file over the one it replaces.
bool renameOver(const std::string& from, const std::string& to)
{
    return !filefaults::fails(FileStep::Rename, to) && ::rename(from.c_str(), to.c_str()) == 0;
}

// What tells one file from another that took its name: the same device and inode, and
// the same size and modification time as when the file was first looked at.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    static FileIdentity of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// The hidden temporaries of this program's writes: a copy's (a move across file systems, a new
// file) and a save's aside file.
constexpr std::string_view kMovePrefix = ".qv-move-";
constexpr std::string_view kSavePrefix = ".qv-save-";

Result<FileHandle> createTemporary(const std::string& path, unsigned mode);
void forgetTemporary(const std::string& path);
void dropTemporary(const std::string& path);

// Copies the bytes of an open source into a new temporary at to (which must not exist), syncs it
// and checks its size against the source's. The copy stays open and locked in out until the
// caller has put it in place, so that no cleaning takes it for a leftover meanwhile.
Status copyContents(const FileHandle& in, const std::string& from, const struct stat& srcStat, const std::string& to,
                    FileHandle& held)
{
    Result<FileHandle> out = createTemporary(to, srcStat.st_mode & 0777);
    if (!out)
        return fail(out.error());
    std::vector<char> buf(size_t(1) << 16);
    for (;;) {
        const ssize_t n = ::read(in.fd(), buf.data(), buf.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("read error on " + from);
        }
        if (!out->write(buf.data(), size_t(n)))
            return fail("write error on " + to + ": " + std::strerror(errno));
    }
    if (!out->sync())
        return fail("sync failed on " + to + ": " + std::strerror(errno));
    if (out->size() != int64_t(srcStat.st_size))
        return fail("copy of " + from + " is incomplete");
    const struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
    ::futimens(out->fd(), times);
    held = std::move(out.value());
    return {};
}

// Opens a regular file for copying; a link is not followed (a move across file systems could
// only copy what it points to) and a pipe never holds the open up.
Status openSource(const std::string& from, FileHandle& in, struct stat& st)
{
    Result<FileHandle> opened = openForReading(from, Links::Refuse);
    if (!opened)
        return fail(opened.error());
    in = std::move(opened.value());
    if (::fstat(in.fd(), &st) != 0)
        return fail("cannot examine " + from);
    return {};
}

// Makes a finished rename inside a folder survive a crash before anything else is removed;
// false (errno says why) when the folder cannot be synced.
bool syncFolder(const std::string& folder)
{
    const std::string name = folder.empty() ? "." : folder;
    if (filefaults::fails(FileStep::SyncFolder, name))
        return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Renames without replacing, stepping through unique names while the target is taken.
Result<std::string> renameToFreeName(const std::string& from, const std::string& to)
{
    std::string target = makeUniquePath(to);
    for (int tries = 0; tries < 10000; ++tries) {
        if (renameNoReplace(from, target) == 0)
            return target;
        if (errno != EEXIST)
            return fail(std::string("rename failed: ") + std::strerror(errno));
        target = makeUniquePath(target);
    }
    return fail("no free name for " + to);
}

// Temporaries are named ".qv-move-<pid>-<n>" or ".qv-save-<pid>-<n>", a form that tells them
// from every file of the user's. Whether one is still being written is told by its lock alone
// (and, for this process's own, by the list below): a process id says nothing once processes
// in other namespaces, or a sandbox that gives every run the same id, write into one folder.
std::string temporarySibling(const std::string& to, std::string_view prefix = kMovePrefix)
{
    static std::atomic<unsigned> counter{0};
    return folderOf(to) + "/" + std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Whether a name has the exact form of our temporaries: the prefix, a process id of at most
// seven digits, a dash and a count; nothing before or after.
bool isTemporaryName(std::string_view name)
{
    if (!name.starts_with(kMovePrefix) && !name.starts_with(kSavePrefix))
        return false;
    static_assert(kMovePrefix.size() == kSavePrefix.size());
    const size_t start = kMovePrefix.size();
    const size_t dash = name.find('-', start);
    if (dash == std::string::npos || dash == start || dash - start > 7 || dash + 1 == name.size())
        return false;
    for (size_t i = start; i < name.size(); ++i) {
        if (i != dash && (name[i] < '0' || name[i] > '9'))
            return false;
    }
    return true;
}

// The temporaries this process is writing, by path: between the moment one is made and the
// moment it is locked, and while a caller's writer replaces it, its name alone guards it here.
class LiveTemporaries {
public:
    static LiveTemporaries& instance()
    {
        static LiveTemporaries live;
        return live;
    }
    void add(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_paths.insert(path);
    }
    void remove(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_paths.erase(path);
    }
    bool contains(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_paths.count(path) > 0;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<std::string> m_paths;
};

// Makes a temporary: a new file, known to this process as live and locked from the start, so
// that no cleaning (ours or another program's) takes it for a leftover while it is written.
// The caller forgets it (forgetTemporary) once it is renamed or removed.
Result<FileHandle> createTemporary(const std::string& path, unsigned mode)
{
    LiveTemporaries::instance().add(path);
    Result<FileHandle> made = createNewFile(path, mode);
    if (!made) {
        const int error = errno;
        LiveTemporaries::instance().remove(path);
        errno = error;
        return made;
    }
    // The lock goes with the descriptor: a program that is killed leaves its temporary unlocked.
    ::flock(made->fd(), LOCK_EX | LOCK_NB);
    return made;
}

void forgetTemporary(const std::string& path) { LiveTemporaries::instance().remove(path); }

// The file a writer left at a temporary's path, open and locked: the temporary itself when the
// writer wrote into it, else the file it put there (the lock moves to it). Not open when the
// name holds nothing readable.
FileHandle lockWhatIsThere(const std::string& path, FileHandle made)
{
    FileHandle now(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat a {}, b {};
    if (now.isOpen() && ::fstat(now.fd(), &a) == 0 && ::fstat(made.fd(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino)
        return made;
    made.close();
    if (now.isOpen())
        ::flock(now.fd(), LOCK_EX | LOCK_NB);
    return now;
}

// Removes a temporary that is not wanted any more.
void dropTemporary(const std::string& path)
{
    ::unlink(path.c_str());
    forgetTemporary(path);
}

// A folder is looked through for stale temporaries the first time a copy goes into it in a
// run: filing a camera's worth of pictures must not read the target folder once per picture.
void removeStaleTemporariesOnce(const std::string& folder)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> cleaned;
    {
        std::lock_guard lock(mutex);
        if (!cleaned.insert(folder).second)
            return;
    }
    removeStaleTemporaries(folder);
}

// Across file systems: copy, verify, put the copy in place, and only then let go of the source,
// provided its name still holds the very file that was copied. A finished copy is never removed
// again: when the source cannot go, both stay and the move reports failure.
Result<std::string> copyThenRemove(const std::string& from, const std::string& target)
{
    removeStaleTemporariesOnce(folderOf(target));
    FileHandle in;
    struct stat before {};
    if (Status opened = openSource(from, in, before); !opened)
        return fail(opened.error());
    const FileIdentity copied = FileIdentity::of(before);

    const std::string temp = temporarySibling(target);
    FileHandle copy;
    Status written = copyContents(in, from, before, temp, copy);
    struct stat after {};
    if (written && (::fstat(in.fd(), &after) != 0 || !(FileIdentity::of(after) == copied)))
        written = fail(from + " changed while it was copied");
    if (!written) {
        dropTemporary(temp);
        return fail(written.error());
    }
    Result<std::string> placed = renameToFreeName(temp, target);
    if (!placed) {
        dropTemporary(temp);
        return placed;
    }
    forgetTemporary(temp);
    copy.close();
    // The source goes only once the copy's name is sure to survive a crash.
    if (!syncFolder(folderOf(*placed)))
        return fail("cannot sync " + folderOf(*placed) + " after copying " + from + ": " + std::strerror(errno) +
                    "; both copies kept");

    // A program that saved a new version meanwhile (written aside and renamed over the name)
    // must keep it: the name is checked just before removal, and so is the open file.
    struct stat now {};
    if (::lstat(from.c_str(), &now) != 0) {
        if (errno == ENOENT)
            return placed;  // gone meanwhile: the copy is the file now
        return fail("cannot check " + from + " after copying it; both copies kept");
    }
    if (!(FileIdentity::of(now) == copied) || ::fstat(in.fd(), &after) != 0 || !(FileIdentity::of(after) == copied))
        return fail(from + " was replaced while it was moved; both files kept");
    if (::unlink(from.c_str()) != 0 && errno != ENOENT)
        return fail("cannot remove " + from + " after copying it; both copies kept");
    return placed;
}

// Whether a save or copy in progress holds the file: it keeps it locked until the rename.
bool heldBySave(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Removes the regular files of the folder (never a link, a folder or anything else) whose
// names pass the test; how many went.
int removeFilesNamed(const std::string& folder, const std::function<bool(int folderFd, const char* name)>& wanted)
{
    int removed = 0;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!wanted(::dirfd(dir), e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

bool wildcardMatch(const std::string& pattern, const std::string& name)
{
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> listDirectory(const std::string& folder, ListFlags flags, const std::string& pattern)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    const int want = static_cast<int>(flags);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        if (!pattern.empty() && !wildcardMatch(pattern, name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isDir = S_ISDIR(st.st_mode);
        if (isDir ? (want & int(ListFlags::Folders)) : (want & int(ListFlags::Files)))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lessNoCase(a, b); });
    return names;
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string canonicalPath(const std::string& path)
{
    if (path.empty())
        return {};
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    ::free(resolved);
    return out;
}

Result<std::string> resolveLinks(const std::string& path)
{
    // As the system counts links in a path: past this many there is a loop.
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size())
            return fail("cannot read the link " + current);
        target.resize(size_t(n));
        const std::string base = folderOf(current);
        current = target[0] == '/' || base.empty() ? target : base + "/" + target;
    }
    errno = ELOOP;
    return fail(path + ": " + std::strerror(ELOOP));
}

bool isInsideFolder(const std::string& path, const std::string& folder)
{
    const std::string entry = canonicalPath(path);
    std::string base = canonicalPath(folder);
    if (entry.empty() || base.empty())
        return false;
    if (base.back() != '/')
        base += '/';
    return entry.size() > base.size() && entry.compare(0, base.size(), base) == 0;
}

bool isSymbolicLink(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t fileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

FileStamp fileStamp(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return {true, uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool removeFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string makeUniquePath(const std::string& path)
{
    if (!pathExists(path))
        return path;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        dot = path.size();
    std::string base = path.substr(0, dot);
    const std::string ext = path.substr(dot);

    uint64_t number = 2;
    size_t digits = base.size();
    while (digits > nameStart && base[digits - 1] >= '0' && base[digits - 1] <= '9')
        --digits;
    if (digits > nameStart && base[digits - 1] == '_' && base.size() - digits <= 9) {
        number = 0;
        for (size_t i = digits; i < base.size(); ++i)
            number = number * 10 + uint64_t(base[i] - '0');
        base.resize(digits - 1);
    }
    for (;; ++number) {
        std::string candidate = base + "_" + std::to_string(number) + ext;
        if (!pathExists(candidate))
            return candidate;
    }
}

Result<std::string> moveNoReplace(const std::string& from, const std::string& to)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return fail("source missing: " + from);
    std::string target = makeUniquePath(to);
    for (int tries = 0; tries < 10000; ++tries) {
        if (renameNoReplace(from, target) == 0)
            return target;
        if (errno == EEXIST) {
            target = makeUniquePath(target);
            continue;
        }
        if (errno != EXDEV)
            return fail("cannot move " + from + ": " + std::strerror(errno));

        // Another file system: the file is copied and the copy takes the target's place.
        return copyThenRemove(from, target);
    }
    return fail("no free name for " + to);
}

Result<std::string> copyFile(const std::string& from, const std::string& to, bool replace)
{
    FileHandle in;
    struct stat srcStat {};
    if (Status opened = openSource(from, in, srcStat); !opened)
        return fail(opened.error());
    removeStaleTemporariesOnce(folderOf(to));
    const std::string temp = temporarySibling(to);
    FileHandle copy;
    if (Status copied = copyContents(in, from, srcStat, temp, copy); !copied) {
        dropTemporary(temp);
        return fail(copied.error());
    }
    if (replace) {
        if (!renameOver(temp, to)) {
            const std::string why = std::strerror(errno);
            dropTemporary(temp);
            return fail("cannot write " + to + ": " + why);
        }
        forgetTemporary(temp);
        if (!syncFolder(folderOf(to)))
            return fail("cannot sync " + folderOf(to) + ": " + std::strerror(errno));
        return to;
    }
    Result<std::string> placed = renameToFreeName(temp, to);
    if (!placed)
        dropTemporary(temp);
    else
        forgetTemporary(temp);
    return placed;
}

Result<std::string> writeNewFile(const std::string& path, const std::function<bool(const std::string&)>& write)
{
    if (path.empty() || fileNameOf(path).empty())
        return fail("no file name to write");
    return writeNewFileWith(path, [&](const std::string& temporary) -> Status {
        if (!write(temporary))
            return fail("the data could not be written");
        return {};
    });
}

Result<std::string> writeNewFileWith(const std::string& path, const std::function<Status(const std::string&)>& write)
{
    if (path.empty() || fileNameOf(path).empty())
        return fail("no file name to write");
    removeStaleTemporariesOnce(folderOf(path));
    const std::string temp = temporarySibling(path);
    // Made and locked before the writer fills it; a writer that puts a file of its own in the
    // name is guarded by the name until the lock is taken again on what it left.
    Result<FileHandle> held = createTemporary(temp, 0644);
    if (!held)
        return fail("cannot write " + path + ": " + held.error());
    const Status written = write(temp);
    FileHandle result = lockWhatIsThere(temp, std::move(held.value()));
    struct stat st {};
    if (!written || !result.isOpen() || ::fstat(result.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        dropTemporary(temp);
        return fail("cannot write " + path + (written ? std::string() : ": " + written.error()));
    }
    // On the disk before it takes its name: a crash never leaves an empty file under it.
    if (!result.sync()) {
        const std::string why = std::strerror(errno);
        dropTemporary(temp);
        return fail("cannot write " + path + ": " + why);
    }
    Result<std::string> placed = renameToFreeName(temp, path);
    if (!placed) {
        dropTemporary(temp);
        return placed;
    }
    forgetTemporary(temp);
    if (!syncFolder(folderOf(*placed)))
        return fail("cannot sync " + folderOf(*placed) + ": " + std::strerror(errno));
    return placed;
}

int removeStaleTemporaries(const std::string& folder)
{
    const std::string prefix = (folder.empty() ? std::string(".") : folder) + "/";
    return removeFilesNamed(folder, [&](int folderFd, const char* name) {
        return isTemporaryName(name) && !LiveTemporaries::instance().contains(prefix + name)
            && !heldBySave(folderFd, name);
    });
}

Status renameDurably(const std::string& from, const std::string& to)
{
    if (!renameOver(from, to))
        return fail("cannot rename " + from + " to " + to + ": " + std::strerror(errno));
    if (!syncFolder(folderOf(to)))
        return fail("cannot sync " + folderOf(to) + " after renaming " + from + ": " + std::strerror(errno));
    return {};
}

bool removeTree(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // A relative path or the file system's root is never what a caller means to empty.
    if (path.empty() || path[0] != '/' || path == "/")
        return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))  // a link or a file: removed itself, never followed
        return ::unlink(path.c_str()) == 0;
    removeFolderContents(path);
    return ::rmdir(path.c_str()) == 0;
}

Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes, Links links)
{
    Result<FileHandle> file = openForReading(path, links);
    if (!file)
        return fail(file.error());
    const int64_t size = file->size();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
        return fail("file too large: " + path);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (file->read(data.data(), data.size()) != data.size())
        return fail("read error on " + path);
    return data;
}

Result<std::string> keepAside(const std::string& path)
{
    return moveNoReplace(path, path + ".unreadable");
}

namespace {

// Whether the file's permissions keep us from writing it: no write bit for the class we belong
// to (for the superuser, none at all). Its folder would let a rename replace it all the same,
// but a write-protected file is its owner's word that it stays as it is.
bool writeProtected(const std::string& path, const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (me == st.st_uid)
        return (st.st_mode & S_IWUSR) == 0;
    if (me == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Writes are gathered into blocks of this size: one checked system call each.
constexpr size_t kSaveBlock = size_t(64) << 10;

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : m_path(path) {}

AtomicFile::~AtomicFile() { cancel(); }

void AtomicFile::noteFailure(int error)
{
    m_failed = true;
    if (m_error.empty())
        m_error = error != 0 ? std::strerror(error) : "the data could not be written";
}

bool AtomicFile::open()
{
    cancel();
    m_failed = false;
    m_error.clear();
    // A link is saved through: the file it names is replaced, beside itself, and the link stays
    // (settings or a database kept in a folder of the user's own, linked into place).
    Result<std::string> target = resolveLinks(m_path);
    if (!target) {
        m_error = target.error();
        m_failed = true;
        return false;
    }
    m_target = *target;
    struct stat st {};
    const bool exists = ::lstat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        noteFailure(EISDIR);
        return false;
    }
    if (exists && S_ISREG(st.st_mode) && writeProtected(m_target, st)) {
        logLine("Not saved: " + m_path + " is write-protected.");
        m_error = "the file is write-protected";
        m_failed = true;
        return false;
    }
    removeStaleTemporariesOnce(folderOf(m_target));
    for (int tries = 0; tries < 100; ++tries) {
        const std::string aside = temporarySibling(m_target, kSavePrefix);
        Result<FileHandle> made = createTemporary(aside, 0666);
        if (!made) {
            if (errno == EEXIST)
                continue;
            noteFailure(errno);
            return false;
        }
        m_aside = aside;
        m_file = std::move(made.value());
        break;
    }
    if (!m_file.isOpen()) {
        noteFailure(EEXIST);
        return false;
    }
    if (exists && S_ISREG(st.st_mode))
        ::fchmod(m_file.fd(), st.st_mode & 07777);
    m_buffer.reserve(kSaveBlock);
    return true;
}

bool AtomicFile::flush()
{
    if (m_buffer.empty())
        return true;
    if (!writeFully(m_file.fd(), m_buffer.data(), m_buffer.size())) {
        noteFailure(errno);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool AtomicFile::writeBytes(const void* data, size_t size)
{
    if (m_failed || !m_file.isOpen())
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (m_buffer.size() == kSaveBlock && !flush())
            return false;
        const size_t n = std::min(size, kSaveBlock - m_buffer.size());
        m_buffer.insert(m_buffer.end(), p, p + n);
        p += n;
        size -= n;
    }
    return true;
}

int64_t AtomicFile::position()
{
    if (m_failed || !m_file.isOpen() || !flush())
        return -1;
    const off_t at = ::lseek(m_file.fd(), 0, SEEK_CUR);
    if (at < 0)
        noteFailure(errno);
    return at;
}

bool AtomicFile::seek(int64_t offset)
{
    if (m_failed || !m_file.isOpen() || !flush())
        return false;
    if (offset < 0 || ::lseek(m_file.fd(), off_t(offset), SEEK_SET) < 0) {
        noteFailure(offset < 0 ? EINVAL : errno);
        return false;
    }
    return true;
}

int64_t AtomicFile::size()
{
    struct stat st {};
    if (m_failed || !m_file.isOpen() || !flush())
        return -1;
    if (::fstat(m_file.fd(), &st) != 0) {
        noteFailure(errno);
        return -1;
    }
    return st.st_size;
}

bool AtomicFile::commit()
{
    if (!m_file.isOpen())
        return false;
    if (m_failed || !flush()) {
        cancel();
        return false;
    }
    // Every byte is on the disk before the name changes hands: a crash or a full disk at any
    // moment leaves the old file or the whole new one.
    if (!m_file.sync()) {
        noteFailure(errno);
        cancel();
        return false;
    }
    if (!renameOver(m_aside, m_target)) {
        noteFailure(errno);
        cancel();
        return false;
    }
    forgetTemporary(m_aside);
    m_aside.clear();
    m_file.close();
    // The new file is in place, but only the folder's sync makes its name last: a failure there
    // is told, so that the caller saves again rather than count on it.
    if (!syncFolder(folderOf(m_target))) {
        noteFailure(errno);
        return false;
    }
    return true;
}

void AtomicFile::cancel()
{
    m_buffer.clear();
    if (!m_file.isOpen())
        return;
    m_file.close();
    if (!m_aside.empty())
        dropTemporary(m_aside);
    m_aside.clear();
}

FileLock::Outcome FileLock::tryTake(const std::string& path)
{
    release();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a read-only folder
    if (fd < 0)
        return Outcome::NoFile;
    FileHandle file(fd);
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::NoFile;
    m_file = std::move(file);
    return Outcome::Taken;
}

int removeLeftovers(const std::string& folder, const std::vector<std::string>& unfinishedFiles)
{
    int removed = removeStaleTemporaries(folder);
    for (const std::string& name : unfinishedFiles) {
        if (!name.empty() && name.find('/') == std::string::npos) {
            struct stat st {};
            const std::string path = folder + "/" + name;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
                ++removed;
        }
    }
    return removed;
}

Status saveFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    return saveFileAtomicallyWith(path, [bytes](ByteWriter& out) {
        out.bytes(bytes.data(), bytes.size());
        return true;
    });
}

Status saveFileAtomicallyWith(const std::string& path, const std::function<bool(ByteWriter&)>& write)
{
    AtomicFile file(path);
    if (!file.open())
        return fail(file.errorString());
    ByteWriter out(file);
    if (!write(out) || !out.ok()) {
        const std::string why = file.errorString().empty() ? "the data could not be made" : file.errorString();
        file.cancel();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return {};
}

bool writeFileAtomically(const std::string& path, const std::function<bool(ByteWriter&)>& write)
{
    return saveFileAtomicallyWith(path, write).ok();
}

void setRenameFunctionForTesting(RenameFunction fn) { renameHook() = std::move(fn); }

}  // namespace platform
