#include "collection/PackagePayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <strings.h>

#include "collection/SafeNames.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

namespace showfiles {

namespace {

// Stored names are texts of up to 65535 bytes; a file name has room for 255.
constexpr size_t kMaxStem = 160;
constexpr size_t kMaxExtension = 16;

// The sound files a show's music can be (the music picker's types).
constexpr const char* kMusicExtensions[] = {".mp3", ".mp2", ".wav", ".wma"};

// A file made new in the unpack folder, written through its descriptor.
class NewFileSink final : public platform::ByteSink {
public:
    explicit NewFileSink(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
    }
    ~NewFileSink() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NewFileSink(const NewFileSink&) = delete;
    NewFileSink& operator=(const NewFileSink&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool writeBytes(const void* data, size_t size) override { return platform::writeFully(m_fd, data, size); }

    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A file opened for reading through its descriptor, so its size is the size of what is read.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : m_file(path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {}
    ~OpenFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    std::FILE* get() const { return m_file; }
    // The size of a regular file, else -1.
    int64_t size() const
    {
        struct stat st {};
        if (!m_file || ::fstat(::fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode))
            return -1;
        return int64_t(st.st_size);
    }

private:
    std::FILE* m_file;
};

std::string shortened(const std::string& s, size_t maxBytes) { return s.substr(0, platform::utf8SafeLength(s, maxBytes)); }

}  // namespace

bool writeFilePayload(platform::ByteWriter& out, const std::string& path)
{
    const OpenFile file(path);
    const int64_t size = file.size();
    if (size <= 0 || size > kMaxPayload) {
        out.i32(0);
        return false;
    }
    out.i32(int32_t(size));
    uint8_t chunk[64 * 1024];
    int64_t left = size;
    while (left > 0 && out.ok()) {
        const size_t n = std::fread(chunk, 1, size_t(std::min<int64_t>(left, sizeof chunk)), file.get());
        if (n == 0)
            break;
        out.bytes(chunk, n);
        left -= int64_t(n);
    }
    if (left > 0)
        out.fail();
    return out.ok();
}

std::string storedFileName(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string unpackedName(const std::string& storedPath, int index, const char* extension)
{
    const std::string name = safenames::cleanEntryName(storedPath);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? std::string() : name.substr(0, dot);
    std::string ext = extension ? std::string(extension) : dot == std::string::npos ? std::string() : name.substr(dot);
    if (ext.size() > kMaxExtension)
        ext.clear();
    return shortened(stem, kMaxStem) + "_" + std::to_string(index) + ext;
}

std::string unpackedMusicName(const std::string& storedPath)
{
    const std::string name = safenames::cleanEntryName(storedPath);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() > kMaxStem + kMaxExtension)
        return {};
    for (const char* known : kMusicExtensions) {
        if (strcasecmp(name.c_str() + dot, known) == 0)
            return name;
    }
    return {};
}

std::string unpackPayload(platform::ByteReader& in, const std::string& folder, const std::string& name)
{
    const int32_t count = in.i32();
    if (!in.ok())
        return {};
    if (count < 0 || !in.canRead(uint64_t(count), 1)) {
        in.fail("payload past end of data");
        return {};
    }
    if (count == 0)
        return {};
    if (folder.empty() || name.empty()) {
        in.skip(uint64_t(count));
        return {};
    }
    // The folder is this read's own; a name already taken there gets the next free one.
    std::string path = folder + "/" + name;
    for (int tries = 0; tries < 1000; ++tries) {
        NewFileSink sink(path);
        if (!sink.isOpen()) {
            if (errno == EEXIST) {
                path = platform::makeUniquePath(path);
                continue;
            }
            in.skip(uint64_t(count));
            return {};
        }
        const bool copied = in.copyTo(sink, uint64_t(count));
        if (sink.close() && copied)
            return path;
        ::unlink(path.c_str());
        return {};
    }
    in.skip(uint64_t(count));
    return {};
}

}  // namespace showfiles
