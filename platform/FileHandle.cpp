/*
 * Wraps descriptors in a move-only owner and gathers the ways files are opened by name. Every
 * opener but createNewFile opens without blocking and passes through regularFile, which refuses
 * all but a regular file and clears O_NONBLOCK; a failed open leaves its errno set. Write and sync
 * steps ask the fault hook first, so a test can fail them with a chosen errno.
 */
#include "platform/FileHandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/FileFaults.h"
#include "platform/LogHook.h"

namespace platform {

namespace {

// Checks what an open descriptor holds: a regular file is handed out, without the
// non-blocking flag that kept a pipe from holding the open up.
Result<FileHandle> regularFile(FileHandle file, const std::string& path)
{
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0)
        return fail("cannot examine " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file: " + path);
    // When F_GETFL fails the flag stays and the file is still handed out.
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

Result<FileHandle> openFailed(const std::string& path, bool logLink)
{
    // errno is saved before the message is built and restored after, so callers can still test it,
    // e.g. for EEXIST.
    const int error = errno;
    // With O_NOFOLLOW, open reports a link as the last component by ELOOP; only a caller refusing
    // links logs it.
    if (error == ELOOP) {
        if (logLink)
            logLine("Not opened: " + path + " is a symbolic link.");
        Error linked = fail("a symbolic link stands in place of " + path);
        errno = error;
        return linked;
    }
    Error failed = fail("cannot open " + path + ": " + std::strerror(error));
    errno = error;
    return failed;
}

// Deletes the entries of an open folder. Names are gathered before any goes, since a folder
// read while it changes may skip names; subfolders are opened without following links.
int removeContents(int folderFd)
{
    // fdopendir takes over its descriptor and closedir closes it, so a duplicate is listed and
    // folderFd stays open for unlinkat.
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);

    int removed = 0;
    for (const std::string& name : names) {
        struct stat st {};
        // A link to a folder shows here as a link and is unlinked itself, never followed.
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // A folder we may not write to would keep its files; give it the owner's rights first.
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                ::fchmodat(folderFd, name.c_str(), st.st_mode | S_IRWXU, 0);
            // O_NOFOLLOW also refuses a link that took the name after fstatat.
            const FileHandle sub(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.isOpen())
                removed += removeContents(sub.fd());
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else if (::unlinkat(folderFd, name.c_str(), 0) == 0) {
            // Folders are not counted; a removed folder adds only what it held.
            ++removed;
        }
    }
    return removed;
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

int FileHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool FileHandle::close()
{
    if (m_fd < 0)
        return true;
    // Released first, so the handle counts as closed even when close reports an error.
    return ::close(release()) == 0;
}

size_t FileHandle::read(void* data, size_t count) const { return readFully(m_fd, data, count); }

bool FileHandle::write(const void* data, size_t count) const { return writeFully(m_fd, data, count); }

bool FileHandle::readAt(void* data, size_t count, uint64_t offset) const
{
    auto* p = static_cast<uint8_t*>(data);
    while (count > 0) {
        const ssize_t got = ::pread(m_fd, p, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the data ended short: 10 bytes at offset 100 of a 104-byte file read 4, then 0,
        // so false.
        if (got <= 0)
            return false;
        p += got;
        count -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

bool FileHandle::writeAt(const void* data, size_t count, uint64_t offset) const
{
    // Asked once per call, before any byte, with the path behind the descriptor.
    if (filefaults::fails(FileStep::Write, m_fd))
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t put = ::pwrite(m_fd, p, count, off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        count -= size_t(put);
        offset += uint64_t(put);
    }
    return true;
}

int64_t FileHandle::size() const
{
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool FileHandle::resize(uint64_t size) const { return ::ftruncate(m_fd, off_t(size)) == 0; }

// A faulted step skips fsync, errno holding the hook's error.
bool FileHandle::sync() const { return !filefaults::fails(FileStep::Sync, m_fd) && ::fsync(m_fd) == 0; }

size_t readFully(int fd, void* data, size_t count)
{
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of data and a failed read both stop here; the caller sees only a short count.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

bool writeFully(int fd, const void* data, size_t count)
{
    if (filefaults::fails(FileStep::Write, fd))
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= size_t(n);
    }
    return true;
}

Result<FileHandle> openForReading(const std::string& path, Links links)
{
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; regularFile then rejects
    // it.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    if (!file.isOpen())
        return openFailed(path, links == Links::Refuse);
    return regularFile(std::move(file), path);
}

Result<FileHandle> openForUpdate(const std::string& path)
{
    FileHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!file.isOpen())
        return openFailed(path, false);
    return regularFile(std::move(file), path);
}

Result<FileHandle> createNewFile(const std::string& path, unsigned mode)
{
    // O_EXCL with O_CREAT fails with EEXIST on any existing name, a dangling link included; what
    // it makes is regular, so no check follows.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen())
        return openFailed(path, false);
    return file;
}

Result<FileHandle> openForAppend(const std::string& path, bool empty)
{
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!file.isOpen())
        return openFailed(path, false);
    Result<FileHandle> checked = regularFile(std::move(file), path);
    // Emptied only after the check, so a pipe or device is never truncated; O_APPEND puts later
    // writes at the new end.
    if (checked && empty && !checked->resize(0))
        return fail("cannot empty " + path);
    return checked;
}

int removeFolderContents(const std::string& folder)
{
    // A link in place of the folder fails this open, giving -1.
    const FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isOpen())
        return -1;
    return removeContents(dir.fd());
}

}  // namespace platform
