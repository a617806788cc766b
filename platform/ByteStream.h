#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/FileHandle.h"
#include "platform/Result.h"

namespace platform {

// Where a ByteWriter's bytes go. A sink reports a failed write; the writer remembers it.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool writeBytes(const void* data, size_t size) = 0;
};

// A sink that collects everything in memory.
class MemorySink final : public ByteSink {
public:
    bool writeBytes(const void* data, size_t size) override;
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Bounded little-endian reader for every binary file of the system. Every read checks
// the bytes left; the first failure sticks, later reads return zeros, and ok() tells.
// A count or length that cannot fit in what remains fails before anything is allocated.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data);
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;
    ByteReader(ByteReader&&) noexcept;
    ByteReader& operator=(ByteReader&&) noexcept;
    ~ByteReader();

    // Reads straight from a file, so large payloads never have to sit in memory at once. The
    // file is opened as openForReading does: a regular file only, a link refused when asked.
    static Result<ByteReader> openFile(const std::string& path, Links links = Links::Follow);

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Marks the stream as failed (the first message is kept); returns false for chaining.
    bool fail(const std::string& message);

    uint64_t size() const { return m_size; }
    uint64_t position() const { return m_pos; }
    uint64_t remaining() const { return m_size - m_pos; }
    // True when count elements of elementSize bytes each fit in what remains.
    bool canRead(uint64_t count, uint64_t elementSize) const;

    uint8_t u8();
    // Fields of data in memory are read inline: the collection database holds a dozen of them
    // per record, and a call each would cost more than the rest of reading the record.
    uint16_t u16()
    {
        if (!inMemory(2))
            return u16Slow();
        const uint8_t* p = m_data + m_pos;
        m_pos += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t u32()
    {
        if (!inMemory(4))
            return u32Slow();
        const uint8_t* p = m_data + m_pos;
        m_pos += 4;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64()
    {
        const uint64_t lo = u32();
        const uint64_t hi = u32();
        return static_cast<int64_t>(lo | (hi << 32));
    }
    float f32();
    bool bytes(void* dst, size_t count);
    // A text field: u16 byte count, then the bytes as they are.
    std::string text();
    // A text field as a C string holds it: the text ends at its first zero byte, if any.
    std::string textToZero();
    bool skip(uint64_t count);
    bool seek(uint64_t position);
    // Copies count bytes to a sink in chunks (embedded files can be large).
    bool copyTo(ByteSink& sink, uint64_t count);

private:
    ByteReader() = default;
    bool take(void* dst, size_t count);
    bool inMemory(uint64_t count) const { return m_data && count <= m_size - m_pos && m_error.empty(); }
    uint16_t u16Slow();
    uint32_t u32Slow();

    const uint8_t* m_data = nullptr;
    std::FILE* m_file = nullptr;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    std::string m_error;
};

// Little-endian writer: i32, u16, i64, f32 by bit copy, raw bytes, texts with a u16 count.
// Never writes a struct in one go. The first failed write sticks.
class ByteWriter {
public:
    explicit ByteWriter(ByteSink& sink) : m_sink(sink) {}

    bool ok() const { return m_ok; }
    uint64_t written() const { return m_written; }

    void u8(uint8_t v);
    void u16(uint16_t v);
    void i32(int32_t v);
    void u32(uint32_t v);
    void i64(int64_t v);
    void f32(float v);
    void bytes(const void* data, size_t count);
    // Writes at most 65535 bytes of the text, never cutting a UTF-8 sequence.
    void text(const std::string& s);
    // Marks the stream as failed: a field already written promised bytes that could not follow
    // (a file that ended early while it was copied in).
    void fail() { m_ok = false; }

private:
    ByteSink& m_sink;
    bool m_ok = true;
    uint64_t m_written = 0;
};

// The longest prefix of s of at most maxBytes bytes that does not end inside a UTF-8 sequence.
size_t utf8SafeLength(const std::string& s, size_t maxBytes);

}  // namespace platform
