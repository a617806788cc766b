#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A folder whose file system fills up: in a child process the folder becomes a fresh tmpfs of
// its own (a private mount namespace, as root or inside a user namespace), so that a save meets
// a real "No space left on device"; where nothing can be mounted, a file-size limit
// (RLIMIT_FSIZE) stands in for the free room and a write past it fails with "File too large".
class SmallDisk {
public:
    enum class Kind { Tmpfs, FileSizeLimit };
    static constexpr uint64_t kPage = 4096;

    SmallDisk(Kind kind, std::string folder) : m_kind(kind), m_folder(std::move(folder)) {}

    Kind kind() const { return m_kind; }
    const std::string& folder() const { return m_folder; }
    // What the system says of a write that does not fit.
    const char* fullMessage() const;
    // Leaves exactly room bytes (a whole number of pages) for what is written next: a filler
    // file takes the rest of the tmpfs, or the file-size limit becomes room. False when the
    // disk has less room than that.
    bool leaveRoom(uint64_t room);
    // The room back: the filler removed, the limit lifted.
    void freeRoom();
    // The bytes free on the file system now (the limit when there is one).
    uint64_t freeBytes() const;

private:
    Kind m_kind;
    std::string m_folder;
    bool m_limited = false;
};

// Runs body in a child process in which folder (which must exist) is a SmallDisk of size bytes,
// and returns the lines body reported; gtest assertions do not cross the process, so body
// reports what it saw and the caller checks it. An empty result with the reason in *skipped
// means no small disk could be made at all; a child that died reports its status as a line.
std::vector<std::string> onSmallDisk(const std::string& folder, uint64_t size,
                                     const std::function<void(SmallDisk&, std::vector<std::string>&)>& body,
                                     std::string* skipped);

// The overshoots a full-disk test tries, in bytes past the free room: every byte up to 16, both
// sides of every page boundary up to 32 KB and steps between them.
std::vector<uint64_t> overshoots();

}  // namespace testsupport
