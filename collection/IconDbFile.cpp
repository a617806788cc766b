#include "collection/IconDbFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "imaging/Img16.h"

IconDbFile::~IconDbFile() { close(); }

bool IconDbFile::open(const std::string& path)
{
    close();
    // Never through a link: thumbnail writes would land in whatever file it points to.
    platform::Result<platform::FileHandle> opened = platform::openForUpdate(path);
    if (!opened)
        return false;
    m_file = std::move(opened.value());
    return true;
}

void IconDbFile::close() { m_file.close(); }

bool IconDbFile::readRecord(int index, int itemCount, Img16& icon)
{
    if (!isOpen() || index < 0 || index >= itemCount)
        return false;
    const int64_t offset = index * kRecordBytes;
    const int64_t size = m_file.size();
    if (offset >= size) {
        icon.FreePixels();
        return false;
    }
    // A record cut short by the file's end keeps the rows that are there; the rest is black.
    const int64_t present = std::min(kRecordBytes, size - offset);
    std::vector<uint8_t> bytes(kRecordBytes, 0);
    if (!m_file.readAt(bytes.data(), size_t(present), uint64_t(offset)) || !icon.Allocate(kSide, kSide)) {
        icon.FreePixels();
        return false;
    }
    uint16_t* pixels = icon.pixels();
    for (int64_t i = 0; i < int64_t(kSide) * kSide; ++i)
        pixels[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

bool IconDbFile::writeRecord(int index, int itemCount, const Img16& icon)
{
    if (!isOpen() || index < 0 || index >= itemCount)
        return false;
    if (!icon.pixels())
        return true;
    if (icon.width() != kSide || icon.height() != kSide)
        return false;
    const int64_t offset = index * kRecordBytes;
    const int64_t size = m_file.size();
    if (size < 0 || (size < offset && !m_file.resize(uint64_t(offset + kRecordBytes))))
        return false;
    std::vector<uint8_t> bytes(kRecordBytes);
    const uint16_t* pixels = icon.pixels();
    for (int64_t i = 0; i < int64_t(kSide) * kSide; ++i) {
        bytes[2 * i] = uint8_t(pixels[i]);
        bytes[2 * i + 1] = uint8_t(pixels[i] >> 8);
    }
    if (m_file.writeAt(bytes.data(), bytes.size(), uint64_t(offset)))
        return true;
    // A disk that filled up part way leaves no zero records and no half record behind.
    const int error = errno;
    if (m_file.size() > size)
        m_file.resize(uint64_t(size));
    errno = error;
    return false;
}
