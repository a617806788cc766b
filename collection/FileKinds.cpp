#include "collection/FileKinds.h"

#include <algorithm>
#include <string_view>

#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "platform/AsciiCase.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"

namespace filekinds {

namespace {

constexpr std::string_view kScanPictureExtensions[] = {".jpg", ".jpeg", ".jpe", ".gif", ".tif", ".tiff", ".bmp"};
constexpr std::string_view kListPictureExtensions[] = {".jpg", ".jpeg", ".jpe", ".gif", ".tif",
                                                       ".tiff", ".bmp", ".ico", ".png", ".wmf"};
constexpr std::string_view kVideoExtensions[] = {".mpg", ".mpeg", ".mpe", ".mov", ".avi", ".qt", ".wmv"};
constexpr std::string_view kShowExtension = ".qvr";
constexpr std::string_view kSoundExtensions[] = {".mp3", ".mp2", ".wav", ".wma"};

// The scan's extension: from the last '.' of the file name; none when there is no dot or the
// only one is the name's first character.
std::string scanExtension(const std::string& path)
{
    const std::string name = platform::fileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot);
}

// A working list's extension: from the last '.', the whole name when it has none (which then
// matches no extension).
std::string listExtension(const std::string& path)
{
    const std::string name = platform::fileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot);
}

template <size_t N>
bool oneOf(const std::string& extension, const std::string_view (&list)[N])
{
    return !extension.empty() && std::any_of(std::begin(list), std::end(list), [&](std::string_view e) {
               return platform::equalNoCase(extension, e);
           });
}

// The first size bytes of a file; false when it cannot be opened or is shorter. A pipe in the
// tree cannot hold the scan up: it is not a regular file and never read.
bool readHead(const std::string& path, unsigned char* head, size_t size)
{
    platform::Result<platform::FileHandle> file = platform::openForReading(path);
    return file && file->read(head, size) == size;
}

std::string_view textOf(const unsigned char* bytes, size_t n) { return {reinterpret_cast<const char*>(bytes), n}; }

}  // namespace

bool scanIsPicture(const std::string& path)
{
    if (oneOf(scanExtension(path), kScanPictureExtensions))
        return true;
    unsigned char head[10];
    if (!readHead(path, head, sizeof head))
        return false;
    return (head[0] == 0xFF && head[1] == 0xD8) || (head[0] == 'B' && head[1] == 'M');
}

bool scanIsVideo(const std::string& path)
{
    if (oneOf(scanExtension(path), kVideoExtensions))
        return true;
    // RIFF holds sounds and pictures as well as films: only its AVI form is a video.
    unsigned char head[12];
    return readHead(path, head, sizeof head) && platform::equalNoCase(textOf(head, 4), "RIFF") &&
           textOf(head + 8, 4) == "AVI ";
}

bool scanIsShow(const std::string& path) { return platform::equalNoCase(scanExtension(path), kShowExtension); }

FileKind scanKind(const std::string& path)
{
    if (scanIsPicture(path))
        return FileKind::Picture;
    if (scanIsVideo(path))
        return FileKind::Video;
    if (scanIsShow(path))
        return FileKind::Show;
    return FileKind::None;
}

FileKind listKind(const std::string& name)
{
    const std::string extension = listExtension(name);
    if (oneOf(extension, kListPictureExtensions))
        return FileKind::Picture;
    if (oneOf(extension, kVideoExtensions))
        return FileKind::Video;
    if (platform::equalNoCase(extension, kShowExtension))
        return FileKind::Show;
    return FileKind::None;
}

bool isSoundFileName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && oneOf(name.substr(dot), kSoundExtensions);
}

bool isThumbsDb(const std::string& name) { return platform::equalNoCase(name, "thumbs.db"); }

std::unique_ptr<CAssetBase> makeItem(FileKind kind, const std::string& path)
{
    switch (kind) {
    case FileKind::Picture: return std::make_unique<CAssetImage>(path);
    case FileKind::Video: return std::make_unique<CAssetVideo>(path);
    case FileKind::Show: return std::make_unique<CAssetSlideShow>(path);
    case FileKind::None: break;
    }
    return nullptr;
}

}  // namespace filekinds
