#include "collection/PackagePayload.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "collection/SafeNames.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

namespace showfiles {

namespace {

// Stored names are texts of up to 65535 bytes; a file name has room for 255.
constexpr size_t kMaxStem = 160;
constexpr size_t kMaxExtension = 16;


// A file made new in the unpack folder, written through its handle.
class NewFileSink final : public platform::ByteSink {
public:
    explicit NewFileSink(platform::FileHandle file) : m_file(std::move(file)) {}

    bool writeBytes(const void* data, size_t size) override { return m_file.write(data, size); }
    bool close() { return m_file.close(); }

private:
    platform::FileHandle m_file;
};

std::string shortened(const std::string& s, size_t maxBytes) { return s.substr(0, platform::utf8SafeLength(s, maxBytes)); }

}  // namespace

bool writeFilePayload(platform::ByteWriter& out, const std::string& path)
{
    // The size is the open file's, so what is read is what the count promises.
    platform::Result<platform::FileHandle> file = platform::openForReading(path);
    const int64_t size = file ? file->size() : -1;
    if (size <= 0 || size > kMaxPayload) {
        out.i32(0);
        return false;
    }
    out.i32(int32_t(size));
    std::vector<uint8_t> chunk(64 * 1024);
    int64_t left = size;
    while (left > 0 && out.ok()) {
        const size_t n = file->read(chunk.data(), size_t(std::min<int64_t>(left, int64_t(chunk.size()))));
        if (n == 0)
            break;
        out.bytes(chunk.data(), n);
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
    // Music of any type travels: the name rules keep it in the folder, not its extension.
    const std::string name = safenames::cleanEntryName(storedPath);
    if (name.size() <= kMaxStem + kMaxExtension)
        return name;
    const size_t dot = name.rfind('.');
    const bool keepExtension = dot != std::string::npos && name.size() - dot <= kMaxExtension;
    return shortened(keepExtension ? name.substr(0, dot) : name, kMaxStem) + (keepExtension ? name.substr(dot) : "");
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
        platform::Result<platform::FileHandle> created = platform::createNewFile(path);
        if (!created) {
            if (errno == EEXIST) {
                path = platform::makeUniquePath(path);
                continue;
            }
            in.skip(uint64_t(count));
            return {};
        }
        NewFileSink sink(std::move(created.value()));
        const bool copied = in.copyTo(sink, uint64_t(count));
        if (sink.close() && copied)
            return path;
        platform::removeFile(path);
        return {};
    }
    in.skip(uint64_t(count));
    return {};
}

}  // namespace showfiles
