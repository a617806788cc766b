/*
 * Gives tests a folder that runs out of room. onSmallDisk forks, and the child tries to mount a
 * tmpfs of the given size over the folder in a mount namespace of its own, entering a user
 * namespace first when not root. If mounting fails, or the environment asks for it, the child uses
 * an RLIMIT_FSIZE file-size limit instead. The body gets a SmallDisk whose leaveRoom narrows the
 * free room, by a filler file or by the limit, and whose freeRoom undoes that. Its report lines go
 * back to the parent through a pipe.
 */
#include "SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <set>

namespace testsupport {

namespace {

// leaveRoom truncates a file of this name in the folder and freeRoom removes it, so a test's own
// files must not use it.
constexpr const char kFillerName[] = "filler.bin";

bool writeText(const std::string& path, const std::string& text)
{
    // There is no O_CREAT, so the file must already exist, as the /proc map files do; a short
    // write counts as failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Mounts a tmpfs of size bytes over folder, in a mount namespace of this process alone (the
// child's: the mount goes with it). Inside a user namespace when not run as root.
bool mountSmallDisk(const std::string& folder, uint64_t size)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        // The outer ids are read before unshare so that the maps below can name them.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // An unprivileged process must deny setgroups before it may write gid_map. The maps then
        // make root inside the namespace the caller's one id: uid 1000 gives "0 1000 1".
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Making every mount private keeps the tmpfs from propagating back to mounts outside the
    // child's namespace when / is shared.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    return ::mount("qv-small-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace

const char* SmallDisk::fullMessage() const
{
    // ENOSPC for a full tmpfs and EFBIG for a write past the file-size limit.
    return m_kind == Kind::Tmpfs ? std::strerror(ENOSPC) : std::strerror(EFBIG);
}

uint64_t SmallDisk::freeBytes() const
{
    if (m_kind == Kind::FileSizeLimit) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The soft limit counts as the free room; it is RLIM_INFINITY when no limit was set.
        return limit.rlim_cur;
    }
    struct statvfs st {};
    if (::statvfs(m_folder.c_str(), &st) != 0)
        return 0;
    return uint64_t(st.f_bavail) * st.f_frsize;
}

bool SmallDisk::leaveRoom(uint64_t room)
{
    // Earlier filler or limit is dropped first, so it does not count against the new room.
    freeRoom();
    if (m_kind == Kind::FileSizeLimit) {
        // The hard limit stays infinite so that freeRoom can raise the soft limit again.
        const struct rlimit limit = {room, RLIM_INFINITY};
        m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return m_limited;
    }
    const uint64_t free = freeBytes();
    // Room must be whole pages. With 1048576 bytes free and room 8192, the filler is 1040384
    // bytes, leaving exactly two pages.
    if (free < room || room % kPage != 0)
        return false;
    const int fd = ::open((m_folder + "/" + kFillerName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> block(1 << 16, 'f');
    uint64_t left = free - room;
    bool ok = true;
    while (ok && left > 0) {
        // Writes go in 64 KiB blocks with the remainder last: 1040384 bytes are 15 full blocks and
        // then 57344 bytes.
        const size_t n = size_t(std::min<uint64_t>(left, block.size()));
        ok = ::write(fd, block.data(), n) == ssize_t(n);
        left -= n;
    }
    ::close(fd);
    // The result is checked against statvfs again; on failure the filler stays until freeRoom.
    return ok && freeBytes() == room;
}

void SmallDisk::freeRoom()
{
    if (m_kind == Kind::FileSizeLimit) {
        // Only a limit that this object set is lifted.
        if (m_limited) {
            const struct rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
            m_limited = false;
        }
        return;
    }
    ::unlink((m_folder + "/" + kFillerName).c_str());
}

std::vector<std::string> onSmallDisk(const std::string& folder, uint64_t size,
                                     const std::function<void(SmallDisk&, std::vector<std::string>&)>& body,
                                     std::string* skipped)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        *skipped = "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // A write past a file-size limit fails instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        SmallDisk::Kind kind = SmallDisk::Kind::Tmpfs;
        // QUORVANE_SMALL_DISK=limit tries the stand-in where a tmpfs could be mounted.
        const char* wanted = ::getenv("QUORVANE_SMALL_DISK");
        if ((wanted && std::string(wanted) == "limit") || !mountSmallDisk(folder, size))
            kind = SmallDisk::Kind::FileSizeLimit;
        SmallDisk disk(kind, folder);
        std::vector<std::string> lines;
        lines.push_back(kind == SmallDisk::Kind::Tmpfs ? "#tmpfs" : "#file-size limit");
        body(disk, lines);
        // The room comes back whatever body left behind.
        disk.freeRoom();
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        // A pipe write may be partial, so the loop continues from where it stopped; an error ends
        // the output early.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    // The parent closes the write end so that read sees end of file once the child exits.
    if (child < 0) {
        ::close(ends[0]);
        *skipped = "no child process";
        return {};
    }
    std::string text;
    char buffer[4096];
    // Reading to end of file before waitpid keeps a child blocked on a full pipe from stalling
    // both processes.
    for (;;) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> lines;
    // A trailing newline adds no empty line: "#tmpfs\nok\n" gives {"#tmpfs", "ok"}.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // A child killed by a signal or exiting nonzero adds one line with the raw wait status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        lines.push_back("child ended with status " + std::to_string(status));
    return lines;
}

std::vector<uint64_t> overshoots()
{
    // The set removes duplicates and yields the values sorted.
    std::set<uint64_t> values;
    for (uint64_t d = 1; d <= 16; ++d)
        values.insert(d);
    // Each page from 4096 to 32768 adds 4095, 4096, 4097 and so on; the last page adds only 32767
    // and 32768.
    for (uint64_t page = SmallDisk::kPage; page <= 32768; page += SmallDisk::kPage) {
        values.insert(page - 1);
        values.insert(page);
        if (page < 32768)
            values.insert(page + 1);
    }
    // Adds 17, 1038, 2059 and so on below 32768.
    for (uint64_t d = 17; d < 32768; d += 1021)
        values.insert(d);
    return {values.begin(), values.end()};
}

}  // namespace testsupport
