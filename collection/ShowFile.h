#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collection/CAssetBucketDB.h"

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// The head both forms of slide-show file begin with: the version, then the list's kind, music
// path, settings, timespan flag (from version 10 on) and title (version 11).
struct ShowHeader {
    int32_t version = 0;
    int32_t showKind = kShowSlideShow;
    std::string musicPath;
    int32_t settings[CAssetBucketDB::kSettingCount] = {};
    int32_t timespanFlag = 0;
    std::string title;
};

// What the list form and the packaged form share. Show files arrive by e-mail and are played
// unattended: everything read from one is checked against what remains, and a read that fails
// anywhere leaves the list as it was.
namespace showfiles {

// Versions as written; readers take the two before each as well.
constexpr int32_t kListVersion = 11;
constexpr int32_t kPackageVersion = 1011;
// A first int32 of this or more marks a packaged show.
constexpr int32_t kFirstPackageVersion = 1000;

bool isListVersion(int32_t version);
bool isPackageVersion(int32_t version);

// The first int32 of a file, or -1 when it cannot be read (a file under 4 bytes included).
int32_t readVersion(const std::string& path);

// Opens the show file (an empty path means the default one) and reads its head when its
// version is one the form takes; null otherwise, a file under 4 bytes included.
std::optional<platform::ByteReader> openShow(const std::string& path, bool (*isVersion)(int32_t),
                                             ShowHeader& header);

ShowHeader headerOf(const CAssetBucketDB& list, int32_t version);
void applyHeader(const ShowHeader& header, CAssetBucketDB& list);
// Every field of the header's version.
void writeHeader(platform::ByteWriter& out, const ShowHeader& header);
// The fields after the version (already read into the header), by its version.
bool readHeader(platform::ByteReader& in, ShowHeader& header);

// The positions a show file stores: pictures and videos. A saved show inside a show would
// make the rest of the file unreadable to the readers before ours, so it is left out.
std::vector<int> storedPositions(const CAssetBucketDB& list);

// The transition count and, for each stored position, its transition's record or int32 0.
void writeTransitions(platform::ByteWriter& out, const CAssetBucketDB& list, const std::vector<int>& positions);

// The entries of a show file as they are read, before they go into a list.
class ReadEntries {
public:
    // Checks the count against what remains before anything is read.
    bool begin(platform::ByteReader& in, int32_t count);
    // The next entry's item (null when the entry is dropped: a saved show, or an id that names
    // no kind and consumed nothing more).
    void add(std::unique_ptr<CAssetBase> item) { m_entries.push_back({std::move(item), -1, nullptr}); }
    // The transition records that follow the entries: the n-th belongs to the n-th entry.
    bool readTransitions(platform::ByteReader& in);
    // Appends every kept entry with database index -1 and its transition.
    void appendTo(CAssetBucketDB& list);

private:
    std::vector<CAssetBucketDB::Entry> m_entries;
};

}  // namespace showfiles
