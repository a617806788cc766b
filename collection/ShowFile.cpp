/*
 * Shared pieces of the list-form and packaged slide-show formats. openShow checks a file's version
 * and reads its head with readHeader, whose fields depend on that version; writers build the head
 * with headerOf and write it with writeHeader. ReadEntries gathers entries apart from any list,
 * pairs the transition records with them by order, and appendTo moves the kept ones into a list.
 */
#include "collection/ShowFile.h"

#include <algorithm>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "imaging/Anim.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

namespace showfiles {

namespace {

// The fields a version holds: 9 the plain head, 10 the timespan flag, 11 the title too.
int revision(int32_t version) { return version >= kFirstPackageVersion ? version - kFirstPackageVersion : version; }

}  // namespace

bool isListVersion(int32_t version) { return version >= 9 && version <= kListVersion; }

// 1009 to 1011: a package's revision, its version less 1000, runs 9 to 11 like a list's.
bool isPackageVersion(int32_t version) { return version >= 1009 && version <= kPackageVersion; }

int32_t readVersion(const std::string& path)
{
    auto in = platform::ByteReader::openFile(path);
    // A file shorter than one int32 gives -1 like an unreadable one, so callers test version < 0
    // alone.
    if (!in || in->size() < 4)
        return -1;
    return in->i32();
}

std::optional<platform::ByteReader> openShow(const std::string& path, bool (*isVersion)(int32_t),
                                             ShowHeader& header)
{
    const std::string file = path.empty() ? DefaultSlideShowListPath() : path;
    auto in = platform::ByteReader::openFile(file);
    if (!in || in->size() < 4)
        return std::nullopt;
    // The version goes into the header first because readHeader decides by it whether the timespan
    // flag and title follow.
    header.version = in->i32();
    if (!isVersion(header.version) || !readHeader(*in, header))
        return std::nullopt;
    return std::move(in).value();
}

ShowHeader headerOf(const CAssetBucketDB& list, int32_t version)
{
    ShowHeader header;
    header.version = version;
    header.showKind = list.showKind;
    header.musicPath = list.musicPath;
    std::copy(std::begin(list.settings), std::end(list.settings), header.settings);
    header.timespanFlag = list.timespanFlag;
    header.title = list.title;
    return header;
}

void applyHeader(const ShowHeader& header, CAssetBucketDB& list)
{
    list.showKind = header.showKind;
    list.musicPath = header.musicPath;
    std::copy(std::begin(header.settings), std::end(header.settings), list.settings);
    list.timespanFlag = header.timespanFlag;
    list.title = header.title;
}

void writeHeader(platform::ByteWriter& out, const ShowHeader& header)
{
    out.i32(header.version);
    out.i32(header.showKind);
    out.text(header.musicPath);
    for (int32_t value : header.settings)
        out.i32(value);
    // For 1011 the revision is 11, so flag and title are both written; a 1009 head ends after the
    // settings.
    if (revision(header.version) >= 10)
        out.i32(header.timespanFlag);
    if (revision(header.version) >= 11)
        out.text(header.title);
}

bool readHeader(platform::ByteReader& in, ShowHeader& header)
{
    header.showKind = in.i32();
    header.musicPath = in.textToZero();
    for (int32_t& value : header.settings)
        value = in.i32();
    header.timespanFlag = revision(header.version) >= 10 ? in.i32() : 0;
    header.title = revision(header.version) >= 11 ? in.textToZero() : std::string();
    // The reader's state is checked once, after every field, so false can come with some fields
    // already overwritten.
    return in.ok();
}

std::vector<int> storedPositions(const CAssetBucketDB& list)
{
    std::vector<int> positions;
    // Only pictures and videos are kept, so positions skip other entries: picture, show, video
    // gives {0, 2}.
    for (int i = 0; i < list.GetCount(); ++i) {
        const int type = list.GetAt(i)->GetType();
        if (type == CAssetBase::kTypeImage || type == CAssetBase::kTypeVideo)
            positions.push_back(i);
    }
    return positions;
}

void writeTransitions(platform::ByteWriter& out, const CAssetBucketDB& list, const std::vector<int>& positions)
{
    // The count is of stored positions, so the reader pairs the n-th record with the n-th stored
    // entry.
    out.i32(int32_t(positions.size()));
    for (int position : positions) {
        if (const CAnimBase* transition = list.GetTransition(position))
            transition->Save(out);
        else
            out.i32(kAnimNone);
    }
}

bool ReadEntries::begin(platform::ByteReader& in, int32_t count)
{
    // Every entry holds at least its int32 type id; no writer makes a negative count.
    if (count < 0)
        return in.fail("a negative entry count");
    // Each entry takes at least four bytes, so 1000 claimed entries need 4000 remaining; a forged
    // count fails here before any entry is read.
    if (count > 0 && !in.canRead(uint64_t(count), 4))
        return in.fail("more entries than the file holds");
    return in.ok();
}

bool ReadEntries::readTransitions(platform::ByteReader& in)
{
    const int32_t count = in.i32();
    if (!in.ok())
        return false;
    if (count < 0)
        return in.fail("a negative transition count");
    if (count > 0 && !in.canRead(uint64_t(count), 4))
        return in.fail("more transitions than the file holds");
    for (int32_t n = 0; n < count; ++n) {
        const int32_t type = in.i32();
        // An index past the entries read gives a null slide, as a dropped entry does.
        CAssetBase* slide = size_t(n) < m_entries.size() ? m_entries[size_t(n)].item.get() : nullptr;
        // Records of dropped or missing entries are read all the same, to stay in step.
        TransitionPtr transition = CreateAnim(type, slide);
        if (transition && !transition->Load(in))
            return false;
        if (!in.ok())
            return false;
        // A record without a kept entry is released here when transition leaves scope.
        if (slide)
            m_entries[size_t(n)].transition = std::move(transition);
    }
    return true;
}

void ReadEntries::appendTo(CAssetBucketDB& list)
{
    for (CAssetBucketDB::Entry& entry : m_entries) {
        if (entry.item)
            list.Add(std::move(entry.item), -1, std::move(entry.transition));
    }
    m_entries.clear();
}

}  // namespace showfiles
