#include "collection/IconDbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "imaging/Img16.h"

namespace {

bool readAll(int fd, uint8_t* p, size_t n, int64_t offset)
{
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
        offset += got;
    }
    return true;
}

bool writeAll(int fd, const uint8_t* p, size_t n, int64_t offset)
{
    while (n > 0) {
        const ssize_t put = pwrite(fd, p, n, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
        offset += put;
    }
    return true;
}

}  // namespace

IconDbFile::~IconDbFile() { close(); }

bool IconDbFile::open(const std::string& path)
{
    close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT)
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    return true;
}

void IconDbFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int64_t IconDbFile::fileSize() const
{
    struct stat st {};
    return fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool IconDbFile::readRecord(int index, int itemCount, Img16& icon)
{
    if (!isOpen() || index < 0 || index >= itemCount)
        return false;
    const int64_t offset = index * kRecordBytes;
    if (offset + kRecordBytes > fileSize()) {
        icon.FreePixels();
        return false;
    }
    std::vector<uint8_t> bytes(kRecordBytes);
    if (!readAll(m_fd, bytes.data(), bytes.size(), offset) || !icon.Allocate(kSide, kSide)) {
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
    const int64_t size = fileSize();
    if (size < 0 || (size < offset && ftruncate(m_fd, offset + kRecordBytes) != 0))
        return false;
    std::vector<uint8_t> bytes(kRecordBytes);
    const uint16_t* pixels = icon.pixels();
    for (int64_t i = 0; i < int64_t(kSide) * kSide; ++i) {
        bytes[2 * i] = uint8_t(pixels[i]);
        bytes[2 * i + 1] = uint8_t(pixels[i] >> 8);
    }
    return writeAll(m_fd, bytes.data(), bytes.size(), offset);
}
