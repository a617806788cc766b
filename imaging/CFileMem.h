#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A read cursor over a block of bytes held in memory, with a byte order for its 16- and 32-bit
// reads. Reads never pass the end: they take what is there and say how much that was.
class CFileMem {
public:
    CFileMem() = default;
    virtual ~CFileMem();
    CFileMem(const CFileMem&) = delete;
    CFileMem& operator=(const CFileMem&) = delete;

    // Replaces the held bytes by a copy (nothing is held for an empty block); position 0.
    void Assign(std::span<const uint8_t> bytes);
    void Assign(std::vector<uint8_t>&& bytes);
    void Free();

    // Copies min(n, bytes remaining) bytes and advances; -1 when nothing is held or the position
    // is at or past the end.
    int64_t Read(void* destination, size_t n);
    // How many of the two (four) bytes were there: 0, 1 or 2 (4). Missing bytes read as 0.
    int Read16(uint16_t& value);
    int Read32(uint32_t& value);

    void Seek(uint64_t position) { m_position = position; }
    uint64_t Position() const { return m_position; }
    uint64_t Size() const { return m_bytes.size(); }
    bool Empty() const { return m_bytes.empty(); }
    const uint8_t* Data() const { return m_bytes.data(); }

    // 1 when the multi-byte reads compose big-endian values, 0 for little-endian.
    int bigEndian = 1;

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_position = 0;
};
