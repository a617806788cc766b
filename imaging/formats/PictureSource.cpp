/*
 * Holds a picture's bytes either as a caller's span or as a shared open file with its first bytes
 * cached. readAt serves reads that lie within that cached head from memory and sends the rest to
 * the file. whole loads a whole file only up to a limit. SourceReader walks a source front to
 * back, and on any short read it jumps to the end so that later calls return nothing.
 */
#include "imaging/formats/PictureSource.h"

#include <algorithm>
#include <cstring>

#include "platform/FileHandle.h"

namespace imaging {

// The head is a subspan of the caller's bytes, so nothing is copied; a null m_file marks the
// source as in memory.
PictureSource::PictureSource(std::span<const uint8_t> bytes)
    : m_bytes(bytes), m_head(bytes.first(std::min(bytes.size(), kHeadBytes))), m_size(bytes.size())
{
}

platform::Result<PictureSource> PictureSource::openFile(const std::string& path)
{
    auto opened = platform::openForReading(path);
    if (!opened)
        return platform::fail(opened.error());
    const int64_t size = opened->size();
    if (size < 0)
        return platform::fail("size of " + path + " unknown");
    PictureSource source;
    source.m_size = uint64_t(size);
    // The head lives in a shared vector, so copies of the source share it and m_head keeps
    // pointing at storage that does not move when the source is copied.
    auto head = std::make_shared<std::vector<uint8_t>>(size_t(std::min<uint64_t>(source.m_size, kHeadBytes)));
    if (!opened->readAt(head->data(), head->size(), 0))
        return platform::fail("cannot read " + path);
    source.m_file = std::make_shared<const platform::FileHandle>(std::move(*opened));
    source.m_head = std::span<const uint8_t>(*head);
    source.m_fileHead = std::move(head);
    return source;
}

size_t PictureSource::readAt(uint64_t offset, void* out, size_t count) const
{
    if (offset >= m_size)
        return 0;
    // A read is clamped to the data: size 100, offset 90, count 50 reads 10.
    const size_t n = size_t(std::min<uint64_t>(count, m_size - offset));
    if (!m_file) {
        std::memcpy(out, m_bytes.data() + offset, n);
        return n;
    }
    // Only a read lying wholly inside the head comes from the cache; a read that straddles its end
    // goes to the file.
    if (offset + n <= m_head.size()) {
        std::memcpy(out, m_head.data() + offset, n);
        return n;
    }
    // A file cut short while it is read reads as ending here.
    return m_file->readAt(out, n, offset) ? n : 0;
}

platform::Result<std::span<const uint8_t>> PictureSource::whole(std::vector<uint8_t>& buffer, uint64_t mostBytes) const
{
    // Bytes in memory come back as they are, without the mostBytes check and without touching
    // buffer.
    if (!m_file)
        return m_bytes;
    if (m_size > mostBytes)
        return platform::fail("file too large");
    buffer.resize(size_t(m_size));
    if (readAt(0, buffer.data(), buffer.size()) != buffer.size())
        return platform::fail("file could not be read");
    return std::span<const uint8_t>(buffer);
}

SourceReader::SourceReader(const PictureSource& source, uint64_t from)
    : m_source(source), m_position(std::min(from, source.size()))
{
}

std::span<const uint8_t> SourceReader::next()
{
    if (m_position >= m_source.size())
        return {};
    // In memory, the whole rest is handed out in one span, and the reader is then at the end.
    if (const std::span<const uint8_t> memory = m_source.inMemory(); !memory.empty()) {
        const std::span<const uint8_t> rest = memory.subspan(size_t(m_position));
        m_position = m_source.size();
        return rest;
    }
    const size_t want = size_t(std::min<uint64_t>(kBufferBytes, m_source.size() - m_position));
    // The returned span points into m_buffer, which the next call overwrites.
    m_buffer.resize(kBufferBytes);
    const size_t n = m_source.readAt(m_position, m_buffer.data(), want);
    // A failed read ends the reader rather than being retried.
    if (n == 0) {
        m_position = m_source.size();
        return {};
    }
    m_position += n;
    return std::span<const uint8_t>(m_buffer.data(), n);
}

size_t SourceReader::read(void* out, size_t count)
{
    const size_t n = m_source.readAt(m_position, out, count);
    // A short read moves to the end, so a truncated file stops every later read.
    m_position = n < count ? m_source.size() : m_position + n;
    return n;
}

void SourceReader::skip(uint64_t count)
{
    // Comparing count with the bytes left avoids overflowing m_position + count; m_position never
    // passes the size, so the subtraction cannot wrap.
    m_position = count >= m_source.size() - m_position ? m_source.size() : m_position + count;
}

}  // namespace imaging
