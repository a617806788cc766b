#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Result.h"

namespace platform {

// Whether opening a name may go through a symbolic link in its place. A link the user put in
// place of one of our files (a database or settings kept elsewhere) is followed; Refuse is for
// what must be the entry itself (a file being moved, whose link would be copied as its target).
enum class Links { Follow, Refuse };

// An open file descriptor with one owner, closed when the handle goes. Every open of a file
// by name happens in this unit (and in FileOps for folders); the rest of the code holds handles.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Gives the descriptor up to the caller, who closes it.
    int release();
    // Closes now; false when the close reports an error (written data that may not have
    // reached the file).
    bool close();

    // Reads from the current position until count bytes are in or the data ends; the number read.
    size_t read(void* data, size_t count) const;
    // Writes all count bytes at the current position; false (errno says why) when one fails.
    bool write(const void* data, size_t count) const;
    // Positioned: all count bytes at offset, or false (a range past the end included).
    bool readAt(void* data, size_t count, uint64_t offset) const;
    bool writeAt(const void* data, size_t count, uint64_t offset) const;

    int64_t size() const;  // -1 when it cannot be told
    bool resize(uint64_t size) const;
    bool sync() const;

private:
    int m_fd = -1;
};

// The one place files are opened for reading. A named pipe or a device in place of a file never
// holds the open up (it is opened without blocking), and only a regular file is handed out.
// With Links::Refuse a link in place of the file is refused, and the log says so.
Result<FileHandle> openForReading(const std::string& path, Links links = Links::Follow);

// A regular file for reading and writing in place, made (empty) when it does not exist; a link
// in its place is followed to the file it names.
Result<FileHandle> openForUpdate(const std::string& path);

// Makes a new file for writing: never replaces anything and never follows a link in its place.
// On failure errno tells why (EEXIST: the name is taken).
Result<FileHandle> createNewFile(const std::string& path, unsigned mode = 0600);

// Opens a file to append records to, made when missing and emptied first when asked; a link in
// its place is followed to the file it names.
Result<FileHandle> openForAppend(const std::string& path, bool empty);

// Removes everything inside a folder, never descending through a link (a subfolder the owner
// may not write to is given the owner's rights first); the folder itself stays. Returns the
// number of entries other than folders that were removed, or -1 when the folder cannot be opened.
int removeFolderContents(const std::string& folder);

// Reads from a descriptor until count bytes are in, the data ends or a read fails (an
// interrupted read is retried); returns the number of bytes read.
size_t readFully(int fd, void* data, size_t count);
// Writes all count bytes to a descriptor (an interrupted write is retried); false when a
// write fails, with errno saying why.
bool writeFully(int fd, const void* data, size_t count);

}  // namespace platform
