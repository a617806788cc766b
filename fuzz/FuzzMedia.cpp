// Opens and decodes whatever bytes it is given as a media file: duration, pictures in order
// and at a time in both pixel forms, and sound with a seek.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaFile.h"
#include "platform/media/VideoReader.h"

namespace {

// The media layer opens files by name: the input lives in an anonymous memory file.
const std::string& inputPath()
{
    static const std::string path = [] {
        const int fd = ::memfd_create("fuzz-media", 0);
        if (fd < 0)
            std::abort();
        platform::setMediaLogQuiet(true);
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void store(const uint8_t* data, size_t size)
{
    const int fd = std::atoi(inputPath().c_str() + 14);
    if (::ftruncate(fd, 0) != 0 || (size > 0 && ::pwrite(fd, data, size, 0) != ssize_t(size)))
        std::abort();
}

void pictures(const std::string& path)
{
    auto reader = platform::VideoReader::open(path);
    if (!reader)
        return;
    platform::VideoFrame32 wide;
    platform::VideoFrame565 narrow;
    for (int i = 0; i < 4; ++i) {
        auto got = (*reader)->next(wide);
        if (!got || !*got)
            break;
    }
    (void)(*reader)->frameAt(0.5, narrow);
    (void)(*reader)->next(narrow);
    (void)(*reader)->rewind();
    (void)(*reader)->next(wide);
}

void sound(const std::string& path)
{
    auto decoder = platform::AudioDecoder::open(path);
    if (!decoder)
        return;
    std::vector<int16_t> samples(4096 * size_t((*decoder)->channels()));
    for (int i = 0; i < 4; ++i) {
        auto got = (*decoder)->read(samples);
        if (!got || *got == 0)
            break;
    }
    (void)(*decoder)->seek(0.25);
    (void)(*decoder)->read(samples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    store(data, size);
    const std::string& path = inputPath();
    (void)platform::mediaDuration(path);
    pictures(path);
    sound(path);
    return 0;
}
