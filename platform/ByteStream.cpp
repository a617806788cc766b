/*
 * Little-endian binary reading and writing over either a span in memory or an open file.
 * ByteReader reads from m_data when it is set and from m_file otherwise, and m_pos tracks both.
 * Every read goes through take or the inline fast paths, which check remaining() first. The first
 * error message is kept, and later reads return zeros. ByteWriter pushes each field through a
 * ByteSink as separate bytes and stops writing after the first refused write.
 */
#include "platform/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool MemorySink::writeBytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
    return true;
}

// A span reader has no file; m_size bounds every read, and the bytes must outlive the reader.
ByteReader::ByteReader(std::span<const uint8_t> data) : m_data(data.data()), m_size(data.size()) {}

// The default member values leave m_file null, so the assignment below closes nothing of this
// object's own.
ByteReader::ByteReader(ByteReader&& other) noexcept { *this = std::move(other); }

ByteReader& ByteReader::operator=(ByteReader&& other) noexcept
{
    if (this != &other) {
        // This reader's own stream is closed before the other's is taken, so it is neither leaked
        // nor closed twice.
        if (m_file)
            std::fclose(m_file);
        m_data = other.m_data;
        m_file = other.m_file;
        m_size = other.m_size;
        m_pos = other.m_pos;
        m_error = std::move(other.m_error);
        // The source is left empty with no file, so its destructor closes nothing.
        other.m_file = nullptr;
        other.m_data = nullptr;
        other.m_size = other.m_pos = 0;
    }
    return *this;
}

ByteReader::~ByteReader()
{
    if (m_file)
        std::fclose(m_file);
}

Result<ByteReader> ByteReader::openFile(const std::string& path, Links links)
{
    Result<FileHandle> file = openForReading(path, links);
    if (!file)
        return platform::fail(file.error());
    const int64_t size = file->size();
    // A negative size means the handle could not be sized, and then no stream is made and the open
    // fails.
    std::FILE* f = size >= 0 ? ::fdopen(file->fd(), "rb") : nullptr;
    if (!f)
        return platform::fail("cannot read " + path);
    // The handle gives up its descriptor only after fdopen succeeded; on failure the handle still
    // closes it.
    file->release();  // the stream owns the descriptor now
    ByteReader r;
    r.m_file = f;
    r.m_size = static_cast<uint64_t>(size);
    return Result<ByteReader>(std::move(r));
}

bool ByteReader::fail(const std::string& message)
{
    if (m_error.empty())
        m_error = message.empty() ? std::string("read failed") : message;
    return false;
}

bool ByteReader::canRead(uint64_t count, uint64_t elementSize) const
{
    if (!ok())
        return false;
    if (elementSize == 0)
        return true;
    // Dividing rather than multiplying avoids overflow: with 10 bytes left and 4-byte elements, 2
    // fit and a count of 3 fails.
    return count <= remaining() / elementSize;
}

bool ByteReader::take(void* dst, size_t count)
{
    if (!ok())
        return false;
    if (count > remaining())
        return fail("unexpected end of data");
    // A zero count succeeds without touching the file, even at the end of the data.
    if (count == 0)
        return true;
    if (m_file) {
        if (std::fread(dst, 1, count, m_file) != count)
            return fail("read error");
    } else {
        std::memcpy(dst, m_data + m_pos, count);
    }
    // The position advances only after the bytes were actually taken.
    m_pos += count;
    return true;
}

uint8_t ByteReader::u8()
{
    uint8_t b = 0;
    return take(&b, 1) ? b : 0;
}

uint16_t ByteReader::u16Slow()
{
    uint8_t b[2];
    if (!take(b, 2))
        return 0;
    // The first byte is the low one: 0x34 then 0x12 gives 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ByteReader::u32Slow()
{
    uint8_t b[4];
    if (!take(b, 4))
        return 0;
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

float ByteReader::f32()
{
    // The float's bits are copied unchanged, with no numeric conversion.
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool ByteReader::bytes(void* dst, size_t count) { return take(dst, count); }

std::string ByteReader::text()
{
    const uint16_t n = u16();
    // The length is checked against what remains before the string is allocated, so a corrupt
    // count cannot trigger a huge allocation.
    if (!ok() || !canRead(n, 1)) {
        fail("text past end of data");
        return {};
    }
    std::string s(n, '\0');
    if (!take(s.data(), n))
        return {};
    return s;
}

std::string ByteReader::textToZero()
{
    if (m_data) {
        // In memory the text is taken up to its zero at once (every database record has three).
        const uint16_t n = u16();
        if (!ok() || !canRead(n, 1)) {
            fail("text past end of data");
            return {};
        }
        const char* const p = reinterpret_cast<const char*>(m_data + m_pos);
        const void* const zero = std::memchr(p, 0, n);
        m_pos += n;
        // For a 5-byte field "ab\0cd", this returns "ab", and the position still moves past all 5
        // bytes.
        return std::string(p, zero ? size_t(static_cast<const char*>(zero) - p) : n);
    }
    std::string s = text();
    const size_t zero = s.find('\0');
    if (zero != std::string::npos)
        s.resize(zero);
    return s;
}

bool ByteReader::skip(uint64_t count)
{
    if (!ok())
        return false;
    if (count > remaining())
        return fail("skip past end of data");
    // The bound is checked here so that seek only checks against m_size.
    return seek(m_pos + count);
}

bool ByteReader::seek(uint64_t position)
{
    if (!ok())
        return false;
    if (position > m_size)
        return fail("seek past end of data");
    // A file stream is repositioned; in memory only m_pos changes.
    if (m_file && fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        return fail("seek error");
    m_pos = position;
    return true;
}

bool ByteReader::copyTo(ByteSink& sink, uint64_t count)
{
    if (!ok())
        return false;
    if (count > remaining())
        return fail("payload past end of data");
    // A 64 KiB buffer on the stack; larger payloads go through it in several passes.
    uint8_t chunk[64 * 1024];
    while (count > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count, sizeof chunk));
        if (!take(chunk, n))
            return false;
        if (!sink.writeBytes(chunk, n))
            return fail("write failed");
        count -= n;
    }
    return true;
}

void ByteWriter::bytes(const void* data, size_t count)
{
    // After a failure, nothing more reaches the sink, and written() stops growing.
    if (!m_ok || count == 0)
        return;
    if (!m_sink.writeBytes(data, count)) {
        m_ok = false;
        return;
    }
    m_written += count;
}

void ByteWriter::u8(uint8_t v) { bytes(&v, 1); }

void ByteWriter::u16(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    bytes(b, 2);
}

void ByteWriter::u32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    bytes(b, 4);
}

void ByteWriter::i32(int32_t v) { u32(static_cast<uint32_t>(v)); }

// The low 32 bits go first, matching ByteReader::i64.
void ByteWriter::i64(int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    u32(static_cast<uint32_t>(u));
    u32(static_cast<uint32_t>(u >> 32));
}

void ByteWriter::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ByteWriter::text(const std::string& s)
{
    // The count written is exactly the number of bytes that follow, at most 0xFFFF.
    const size_t n = utf8SafeLength(s, 0xFFFF);
    u16(static_cast<uint16_t>(n));
    bytes(s.data(), n);
}

size_t utf8SafeLength(const std::string& s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s.size();
    size_t n = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence, then drop it.
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace platform
