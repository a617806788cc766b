#include "platform/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/AsciiCase.h"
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
    if (renameHook())
        return renameHook()(from, to);
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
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

// Copies the bytes of an open source into a new file at to (which must not exist), syncs it and
// checks its size against the source's.
Status copyContents(const FileHandle& in, const std::string& from, const struct stat& srcStat, const std::string& to)
{
    Result<FileHandle> out = createNewFile(to, srcStat.st_mode & 0777);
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
        return fail("sync failed on " + to);
    if (out->size() != int64_t(srcStat.st_size))
        return fail("copy of " + from + " is incomplete");
    const struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
    ::futimens(out->fd(), times);
    if (!out->close())
        return fail("write error on " + to);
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

// Makes a finished rename inside a folder survive a crash before anything else is removed.
void syncFolder(const std::string& folder)
{
    const FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        dir.sync();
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

// Temporaries are named after the process that writes them, ".qv-move-<pid>-<n>" or
// ".qv-save-<pid>-<n>", so that those of a process that died half-way can be told from those
// still being written, and from every file of the user's.
std::string temporarySibling(const std::string& to, std::string_view prefix = kMovePrefix)
{
    static std::atomic<unsigned> counter{0};
    return folderOf(to) + "/" + std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The process id in a temporary's name, or 0 when the name is not one of ours.
pid_t temporaryOwner(std::string_view name)
{
    if (!name.starts_with(kMovePrefix) && !name.starts_with(kSavePrefix))
        return 0;
    static_assert(kMovePrefix.size() == kSavePrefix.size());
    const size_t start = kMovePrefix.size();
    const size_t dash = name.find('-', start);
    if (dash == std::string::npos || dash == start || dash - start > 7 || dash + 1 == name.size())
        return 0;
    for (size_t i = start; i < name.size(); ++i) {
        if (i != dash && (name[i] < '0' || name[i] > '9'))
            return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(name.substr(start, dash - start))));
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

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
    Status written = copyContents(in, from, before, temp);
    struct stat after {};
    if (written && (::fstat(in.fd(), &after) != 0 || !(FileIdentity::of(after) == copied)))
        written = fail(from + " changed while it was copied");
    if (!written) {
        ::unlink(temp.c_str());
        return fail(written.error());
    }
    Result<std::string> placed = renameToFreeName(temp, target);
    if (!placed) {
        ::unlink(temp.c_str());
        return placed;
    }
    syncFolder(folderOf(*placed));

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

// Whether a save in progress holds the file: its AtomicFile keeps it locked until the rename.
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
    if (Status copied = copyContents(in, from, srcStat, temp); !copied) {
        ::unlink(temp.c_str());
        return fail(copied.error());
    }
    if (replace) {
        if (::rename(temp.c_str(), to.c_str()) != 0) {
            ::unlink(temp.c_str());
            return fail("cannot write " + to + ": " + std::strerror(errno));
        }
        syncFolder(folderOf(to));
        return to;
    }
    Result<std::string> placed = renameToFreeName(temp, to);
    if (!placed)
        ::unlink(temp.c_str());
    return placed;
}

Result<std::string> writeNewFile(const std::string& path, const std::function<bool(const std::string&)>& write)
{
    if (path.empty() || fileNameOf(path).empty())
        return fail("no file name to write");
    removeStaleTemporariesOnce(folderOf(path));
    const std::string temp = temporarySibling(path);
    if (!write(temp) || !isRegularFile(temp) || isSymbolicLink(temp)) {
        ::unlink(temp.c_str());
        return fail("cannot write " + path);
    }
    // On the disk before it takes its name: a crash never leaves an empty file under it.
    if (const FileHandle written(::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)); !written.sync()) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail("cannot write " + path + ": " + why);
    }
    Result<std::string> placed = renameToFreeName(temp, path);
    if (!placed) {
        ::unlink(temp.c_str());
        return placed;
    }
    syncFolder(folderOf(*placed));
    return placed;
}

int removeStaleTemporaries(const std::string& folder)
{
    return removeFilesNamed(folder, [](int folderFd, const char* name) {
        const pid_t owner = temporaryOwner(name);
        return owner > 0 && owner != ::getpid() && !processRuns(owner) && !heldBySave(folderFd, name);
    });
}

Status renameDurably(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fail("cannot rename " + from + " to " + to + ": " + std::strerror(errno));
    syncFolder(folderOf(to));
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
    struct stat target {};
    const bool exists = ::lstat(m_path.c_str(), &target) == 0;
    if (exists && S_ISLNK(target.st_mode)) {
        logLine("Not saved: " + m_path + " is a symbolic link.");
        m_error = "the file is a symbolic link";
        m_failed = true;
        return false;
    }
    if (exists && S_ISDIR(target.st_mode)) {
        noteFailure(EISDIR);
        return false;
    }
    removeStaleTemporariesOnce(folderOf(m_path));
    for (int tries = 0; tries < 100; ++tries) {
        const std::string aside = temporarySibling(m_path, kSavePrefix);
        Result<FileHandle> made = createNewFile(aside, 0666);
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
    // Held until the aside file is renamed into place or dropped; the lock goes with the
    // descriptor, so a killed program leaves its aside file unlocked.
    ::flock(m_file.fd(), LOCK_EX | LOCK_NB);
    if (exists && S_ISREG(target.st_mode))
        ::fchmod(m_file.fd(), target.st_mode & 07777);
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
    if (::rename(m_aside.c_str(), m_path.c_str()) != 0) {
        noteFailure(errno);
        cancel();
        return false;
    }
    m_aside.clear();
    m_file.close();
    syncFolder(folderOf(m_path));
    return true;
}

void AtomicFile::cancel()
{
    m_buffer.clear();
    if (!m_file.isOpen())
        return;
    m_file.close();
    if (!m_aside.empty())
        ::unlink(m_aside.c_str());
    m_aside.clear();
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
