#include "collection/FileKinds.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "imaging/Constants.h"
#include "imaging/FileTypes.h"
#include "platform/AsciiCase.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/media/MediaFile.h"

namespace filekinds {

namespace {

constexpr std::string_view kShowExtension = ".qvr";
// Containers that carry music as often as films: a video only with moving pictures inside.
constexpr std::string_view kProbedVideoExtensions[] = {".mp4", ".m4v", ".mkv", ".webm"};

// The extensions of a dialog's pattern list ("*.bmp; *.jpg" gives ".bmp" and ".jpg").
std::vector<std::string> extensionsOf(const char* patterns)
{
    std::vector<std::string> out;
    for (const std::string& pattern : imaging::splitPatterns(patterns)) {
        if (pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.')
            out.push_back(pattern.substr(1));
    }
    return out;
}

const std::vector<std::string>& pictureExtensions()
{
    static const std::vector<std::string> list = extensionsOf(constants::kImagePatterns);
    return list;
}

const std::vector<std::string>& videoExtensions()
{
    static const std::vector<std::string> list = extensionsOf(constants::kVideoPatterns);
    return list;
}

const std::vector<std::string>& soundExtensions()
{
    static const std::vector<std::string> list = extensionsOf(constants::kAudioPatterns);
    return list;
}

// From the last '.' of the file name; none when there is no dot or the only one is the name's
// first character.
std::string extensionOf(const std::string& path)
{
    const std::string name = platform::fileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot);
}

template <typename List>
bool oneOf(std::string_view extension, const List& list)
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

// Looking into a film costs a few milliseconds, and the statistics count every file of the
// collection each time the main screen comes back: a file is looked into again only when its
// size or time changed. Counts and imports may ask from several threads.
bool hasMovingPicturesRemembered(const std::string& path)
{
    struct Seen {
        int64_t size;
        int64_t modified;
        bool pictures;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Seen> seen;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        std::lock_guard lock(mutex);
        const auto found = seen.find(path);
        if (found != seen.end() && found->second.size == int64_t(st.st_size) && found->second.modified == modified)
            return found->second.pictures;
    }
    const bool pictures = platform::hasMovingPictures(path);
    std::lock_guard lock(mutex);
    seen[path] = Seen{int64_t(st.st_size), modified, pictures};
    return pictures;
}

}  // namespace

bool isPicture(const std::string& path)
{
    if (oneOf(extensionOf(path), pictureExtensions()))
        return true;
    unsigned char head[10];
    if (!readHead(path, head, sizeof head))
        return false;
    return (head[0] == 0xFF && head[1] == 0xD8) || (head[0] == 'B' && head[1] == 'M');
}

bool isVideo(const std::string& path)
{
    const std::string extension = extensionOf(path);
    if (oneOf(extension, kProbedVideoExtensions))
        return hasMovingPicturesRemembered(path);
    if (oneOf(extension, videoExtensions()))
        return true;
    // RIFF also holds pictures, cursors and MIDI songs: its films and its sounds are items.
    unsigned char head[12];
    if (!readHead(path, head, sizeof head) || !platform::equalNoCase(textOf(head, 4), "RIFF"))
        return false;
    const std::string_view form = textOf(head + 8, 4);
    return form == "AVI " || form == "WAVE";
}

bool isShow(const std::string& path) { return platform::equalNoCase(extensionOf(path), kShowExtension); }

FileKind kindOf(const std::string& path)
{
    if (isPicture(path))
        return FileKind::Picture;
    if (isVideo(path))
        return FileKind::Video;
    if (isShow(path))
        return FileKind::Show;
    return FileKind::None;
}

bool isSoundFileName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && oneOf(std::string_view(name).substr(dot), soundExtensions());
}

bool isThumbsDb(const std::string& name) { return platform::equalNoCase(name, "thumbs.db"); }

std::string leftOutText(int count)
{
    if (count <= 0)
        return {};
    if (count == 1)
        return "1 file was left out: not a picture or video";
    return std::to_string(count) + " files were left out: not pictures or videos";
}

std::string leftOutText(const std::vector<std::string>& paths)
{
    std::string text = leftOutText(int(paths.size()));
    if (text.empty())
        return text;
    text += ":";
    const size_t named = std::min(paths.size(), size_t(kNamedLeftOut));
    for (size_t i = 0; i < named; ++i)
        text += "\n" + platform::fileNameOf(paths[i]);
    if (paths.size() > named)
        text += "\nand " + std::to_string(paths.size() - named) + " more";
    return text;
}

std::string addFilesFilter(const std::string& pictures, const std::string& videos)
{
    return pictures + "|" + videos + "|" + kSoundItemFilter + "|All Files (*.*)|*.*||";
}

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
