/*
 * Keeps an owned byte vector and a read position. Assign and Free reset the position to 0, and
 * Read copies bytes and advances. Read16 and Read32 are built on Read and put the bytes together
 * in the order set by the public bigEndian field.
 */
#include "imaging/CFileMem.h"

#include <algorithm>
#include <cstring>

CFileMem::~CFileMem() = default;

void CFileMem::Assign(std::span<const uint8_t> bytes)
{
    m_bytes.assign(bytes.begin(), bytes.end());
    m_position = 0;
}

void CFileMem::Assign(std::vector<uint8_t>&& bytes)
{
    m_bytes = std::move(bytes);
    m_position = 0;
}

void CFileMem::Free()
{
    m_bytes = {};
    m_position = 0;
}

int64_t CFileMem::Read(void* destination, size_t n)
{
    // Seek can put the position past the end, so this test also covers a cursor beyond the data.
    // Read16 and Read32 treat the -1 as 0 bytes read.
    if (m_bytes.empty() || m_position >= m_bytes.size())
        return -1;
    const size_t count = size_t(std::min<uint64_t>(n, m_bytes.size() - m_position));
    if (count > 0)
        std::memcpy(destination, m_bytes.data() + m_position, count);
    m_position += count;
    return int64_t(count);
}

int CFileMem::Read16(uint16_t& value)
{
    uint8_t b[2] = {0, 0};
    // A -1 from Read becomes 0, and bytes that were not there stay 0 in b, so a short read still
    // gives a value: a single byte 0x12 read big-endian gives 0x1200.
    const int got = int(std::max<int64_t>(Read(b, 2), 0));
    value = bigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    return got;
}

int CFileMem::Read32(uint32_t& value)
{
    uint8_t b[4] = {0, 0, 0, 0};
    const int got = int(std::max<int64_t>(Read(b, 4), 0));
    value = bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                      : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    return got;
}
