#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ByteStream.h"
#include "platform/FileHandle.h"
#include "platform/Result.h"

namespace platform {

enum class ListFlags { Files = 1, Folders = 2, All = 3 };

// Names (not paths) of the entries of a folder, sorted without regard to case, hidden
// entries (leading '.') skipped. A pattern such as "*.jpg" matches without regard to case.
std::vector<std::string> listDirectory(const std::string& folder, ListFlags flags = ListFlags::All,
                                       const std::string& pattern = {});

// Wildcard match ('*' and '?') without regard to case.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// Exact tests: the name is looked up as it is, never by a wildcard search.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
int64_t fileSize(const std::string& path);  // -1 when missing
bool isSymbolicLink(const std::string& path);

// The path with every link, "." and ".." resolved; "" when it does not exist.
std::string canonicalPath(const std::string& path);
// The file a path names once every symbolic link in its place is followed (the path itself when it
// is no link; the last target also when it does not exist yet); fails on a loop of links.
Result<std::string> resolveLinks(const std::string& path);
// Whether the path names an entry inside the folder (at any depth), both resolved first; false
// when either does not exist.
bool isInsideFolder(const std::string& path, const std::string& folder);

// What tells one version of a file from another (links followed): whether it is there, and its
// device, inode, size and modification time.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

// Removes a file (or a link, never what it points to); false when it cannot.
bool removeFile(const std::string& path);

// Folder part and name part of a path, split at the last '/'.
std::string folderOf(const std::string& path);
std::string fileNameOf(const std::string& path);

// A free variant of path: unchanged when nothing exists there; otherwise "_N" is put before
// the extension of the file name (a trailing "_digits" continues counting from its value).
std::string makeUniquePath(const std::string& path);

// Moves a file without ever replacing another: when the target name is taken, the next
// unique name is tried. Across file systems the file is copied to a temporary name, synced,
// checked, given the source's modification time, renamed into place and only then is the
// source removed, provided its name still holds the file that was copied (same device, inode,
// size and modification time). Returns the path the file now has. On failure the source
// stays; a finished copy stays too when the source was replaced meanwhile or cannot be
// removed, so that no version of the file is lost. A source that vanished after the copy
// leaves the copy as the file: that is a success.
Result<std::string> moveNoReplace(const std::string& from, const std::string& to);

// Copies a file; with replace false an existing target is kept and the copy gets the next
// unique name. Returns the path written.
Result<std::string> copyFile(const std::string& from, const std::string& to, bool replace);

// Makes a new file without ever replacing one: write fills the file at the temporary path it is
// given (hidden, beside path, named as a copy's temporaries are, so that one left by a process
// that died is cleared later), which then takes path, or the next unique name when path is
// taken. The temporary exists, empty and locked, when write is called: the writer opens it for
// writing, or saves a file of its own over it. Returns the path the file got; when write
// returns false or the file cannot be put in place, nothing is left behind.
Result<std::string> writeNewFile(const std::string& path, const std::function<bool(const std::string&)>& write);
// The same for a writer that says why it failed: its reason is the failure's.
Result<std::string> writeNewFileWith(const std::string& path, const std::function<Status(const std::string&)>& write);

// Removes the hidden temporaries that saves and copies left in a folder when they were cut short
// (a save or a move killed half-way: ".qv-save-<pid>-<n>", ".qv-move-<pid>-<n>"). A temporary
// that is being written is locked (and known to its own process), whatever process wrote it: only
// the lock tells, since a process id says nothing across namespaces or in a sandbox that gives
// every run the same one. Returns how many went. Saves, and moves and copies across file systems,
// call it for the folder they write into, the first time they do in a run.
int removeStaleTemporaries(const std::string& folder);

// Renames a file over another and makes the rename reach the disk (the folder is synced).
Status renameDurably(const std::string& from, const std::string& to);

// Deletes a folder tree. Refuses an empty or relative path and "/"; links are removed, never followed.
bool removeTree(const std::string& folder);

// Reads a whole regular file of at most maxBytes bytes (opened as openForReading does).
Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes, Links links = Links::Follow);

// Renames a file that could not be read to a free "<name>.unreadable" beside it, so that
// nothing writes over it. Returns the new path.
Result<std::string> keepAside(const std::string& path);

// A file written aside and renamed over the target on commit(). The aside file is a hidden
// temporary beside the target (".qv-save-<pid>-<n>", the form a copy's temporaries have),
// locked while it is open, so that one left by a program that was killed is told from every other
// file by its name and its lock. Writes are collected in a buffer whose every flush is checked;
// commit() flushes, syncs the file to the disk, renames it over the target and syncs the folder,
// so that nothing replaces the target unless all of it was written and is on the disk, and any
// of those steps that fails fails the commit. A symbolic link in the target's place is saved
// through: the file it names is replaced (the aside file beside that file) and the link stays. A
// write-protected target is refused and said so; an existing target's permissions are kept.
class AtomicFile final : public ByteSink {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool writeBytes(const void* data, size_t size) override;
    bool commit();
    void cancel();
    // For writers that go back to fill in sizes and indexes: where the next write goes, a move
    // of it and the length written so far (-1 or false on a failure, with the reason kept).
    // What the buffer holds is written before the file is asked.
    int64_t position();
    bool seek(int64_t offset);
    int64_t size();
    // Why the file could not be made, written or put in place, as the system says it ("No
    // space left on device"); empty while nothing failed.
    const std::string& errorString() const { return m_error; }

private:
    bool flush();
    void noteFailure(int error);

    std::string m_path;
    // The file replaced: m_path with its links followed.
    std::string m_target;
    std::string m_aside;
    FileHandle m_file;
    std::vector<uint8_t> m_buffer;
    bool m_failed = false;
    std::string m_error;
};

// An exclusive lock on a file (flock), which dies with the process that holds it: a program that
// is killed leaves none behind. The file is made when it is missing and never removed.
class FileLock {
public:
    enum class Outcome { Taken, HeldElsewhere, NoFile };
    FileLock() = default;
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;

    // Takes the lock without waiting: Taken, HeldElsewhere (another open of the file, in this
    // process or another, holds it), or NoFile (the file can be neither made nor opened: a
    // folder that is missing or read-only).
    Outcome tryTake(const std::string& path);
    bool held() const { return m_file.isOpen(); }
    void release() { m_file.close(); }

private:
    FileHandle m_file;
};

// Removes what saves and moves of processes no longer running left in a folder (see
// removeStaleTemporaries) and, by name, the files of the list that a killed save leaves whole:
// nothing else, so a user's "maindb.kvd.backup" beside them stays. Returns how many went.
int removeLeftovers(const std::string& folder, const std::vector<std::string>& unfinishedFiles = {});

// The error of a failed save is the system's reason (AtomicFile::errorString).
Status saveFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
// The same for a file written field by field: write returns false to give up. Fails, with the
// old file kept, when the file cannot be made, write gives up or any write failed.
Status saveFileAtomicallyWith(const std::string& path, const std::function<bool(ByteWriter&)>& write);
bool writeFileAtomically(const std::string& path, const std::function<bool(ByteWriter&)>& write);

// Test seam: the rename used by moveNoReplace. Returns 0 or sets errno like renameat2.
using RenameFunction = std::function<int(const std::string& from, const std::string& to)>;
void setRenameFunctionForTesting(RenameFunction fn);

}  // namespace platform
