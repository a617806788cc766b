#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {
class FileHandle;
}

namespace imaging {

// The bytes of a picture file as decoders read them: the file itself, read a piece at a time
// as a decoder asks for it (a decode never holds a camera's file of megabytes whole), or bytes a
// caller holds in memory. Reads are positioned, so several readers may go through one source
// at once (an interlaced GIF reads each pass on its own); copies share the open file.
class PictureSource {
public:
    // The first bytes, read when the source is opened: the format and most headers are told
    // from them.
    static constexpr size_t kHeadBytes = size_t(64) << 10;

    PictureSource() = default;
    // Bytes in memory, which the caller keeps while the source and its copies are used.
    PictureSource(std::span<const uint8_t> bytes);
    PictureSource(const std::vector<uint8_t>& bytes) : PictureSource(std::span<const uint8_t>(bytes)) {}
    // A regular file (platform::openForReading), read as it is used.
    static platform::Result<PictureSource> openFile(const std::string& path);

    uint64_t size() const { return m_size; }
    std::span<const uint8_t> head() const { return m_head; }
    // Copies up to count bytes from offset into out: fewer at the end of the data, none past it
    // or when the file can no longer be read.
    size_t readAt(uint64_t offset, void* out, size_t count) const;
    // The whole data in memory; files are read into a buffer of their own (only for the small
    // formats a decoder needs at once: metafiles).
    platform::Result<std::span<const uint8_t>> whole(std::vector<uint8_t>& buffer, uint64_t mostBytes) const;
    // The data itself when it lies in memory; empty for a file.
    std::span<const uint8_t> inMemory() const { return m_file ? std::span<const uint8_t>() : m_bytes; }

private:
    std::shared_ptr<const platform::FileHandle> m_file;
    std::shared_ptr<const std::vector<uint8_t>> m_fileHead;  // a file's first bytes
    std::span<const uint8_t> m_bytes;                        // the data itself, when in memory
    std::span<const uint8_t> m_head;
    uint64_t m_size = 0;
};

// Reads a source front to back through a buffer of its own (bytes in memory are handed out in
// place).
class SourceReader {
public:
    static constexpr size_t kBufferBytes = size_t(64) << 10;

    explicit SourceReader(const PictureSource& source, uint64_t from = 0);

    // The bytes that follow, as many as come at once; empty at the end of the data. They stay
    // valid until the next call.
    std::span<const uint8_t> next();
    // Copies count bytes into out; fewer (the rest of the data) at its end.
    size_t read(void* out, size_t count);
    // Moves past count bytes (past the end: to the end).
    void skip(uint64_t count);
    uint64_t position() const { return m_position; }

private:
    const PictureSource& m_source;
    uint64_t m_position;
    std::vector<uint8_t> m_buffer;
};

}  // namespace imaging
