// The item record shared by the collection database and both show-file forms, the kind
// prefixes in front of it, and the item's line of the text dump.

#include <algorithm>
#include <filesystem>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "collection/AssetEdits.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "collection/DateText.h"
#include "imaging/XForm.h"
#include "platform/ByteStream.h"
#include "platform/PictureLimits.h"

namespace {

using platform::kMaxPictureSide;
using platform::kPictureBudget;

// Sizes from a file become allocations later: anything no picture can have reads as unknown
// (anything larger than a picture the loaders would accept is a damaged record).
void readSize(platform::ByteReader& in, int32_t& width, int32_t& height)
{
    width = in.i32();
    height = in.i32();
    if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        int64_t(width) * height > kPictureBudget)
        width = height = 0;
}

// The first position from on where a slash is followed by a slash or a dot (where a path may
// leave lexical normal form), or the path's length when there is none.
size_t nextSuspect(const char* s, size_t n, size_t from)
{
#if defined(__SSE2__)
    // Sixteen places at a time (a database load asks this of every record's path), the last
    // sixteen overlapping those before them.
    constexpr size_t kBlock = 16;
    if (n > kBlock) {
        const auto suspects = [s](size_t at) {
            const __m128i slash = _mm_set1_epi8('/');
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 1));
            const __m128i nextSlashOrDot = _mm_or_si128(_mm_cmpeq_epi8(next, slash), _mm_cmpeq_epi8(next, _mm_set1_epi8('.')));
            return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, slash), nextSlashOrDot)));
        };
        size_t i = from;
        for (; i + kBlock < n; i += kBlock) {
            if (const unsigned mask = suspects(i))
                return i + size_t(__builtin_ctz(mask));
        }
        const size_t last = n - 1 - kBlock;
        if (const unsigned mask = suspects(last) & (~0u << (i - last)))
            return last + size_t(__builtin_ctz(mask));
        return n;
    }
#endif
    for (size_t i = from; i + 1 < n; ++i) {
        if (s[i] == '/' && (s[i + 1] == '/' || s[i + 1] == '.'))
            return i;
    }
    return n;
}

// A path without "." or ".." components and without doubled slashes is already in lexical
// normal form: most stored paths are, and normalising costs more than reading the record.
bool isLexicallyNormal(const std::string& p)
{
    const char* const s = p.data();
    const size_t n = p.size();
    for (size_t i = nextSuspect(s, n, 0); i < n; i = nextSuspect(s, n, i + 1)) {
        if (s[i + 1] == '/')
            return false;
        // A component starting with a dot: "." and ".." are not normal, ".hidden" and "..x" are.
        const size_t length = std::min(p.find('/', i + 1), n) - (i + 1);
        if (length == 1 || (length == 2 && s[i + 2] == '.'))
            return false;
    }
    return true;
}

// The collection root in normal form, without a trailing slash; worked out again only when
// the root changes.
const std::string& normalRoot(const std::string& assetRoot)
{
    thread_local std::string raw;
    thread_local std::string normal;
    if (raw != assetRoot || normal.empty()) {
        raw = assetRoot;
        normal = std::filesystem::path(assetRoot).lexically_normal().string();
        while (!normal.empty() && normal.back() == '/')
            normal.pop_back();
    }
    return normal;
}

// Only a file inside the collection root may ever be moved by the collection (filed, thrown
// away); a picture elsewhere stays where its owner put it.
bool insideCollection(const std::string& file, const std::string& collectionRoot)
{
    if (collectionRoot.empty() || file.empty() || file[0] != '/')
        return false;
    const std::string& root = normalRoot(collectionRoot);
    const auto inside = [&root](const std::string& p) {
        return p.size() > root.size() + 1 && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/';
    };
    return isLexicallyNormal(file) ? inside(file) : inside(std::filesystem::path(file).lexically_normal().string());
}

const char* rankDumpName(int rank)
{
    static const char* const kNames[kRankCount] = {
        "Unprocesseed", "OneStar", "TwoStars", "ThreeStars", "BlueRibbon", "old_FiveStars", "ThrowAway",
    };
    return rank >= 0 && rank < kRankCount ? kNames[rank] : "";
}

}  // namespace

bool CAssetBase::WriteRecord(platform::ByteWriter& out) const { return WriteRecordWith(out, true, path); }

bool CAssetBase::WriteRecordNoEdits(platform::ByteWriter& out) const { return WriteRecordWith(out, false, path); }

bool CAssetBase::WriteRecordNoEdits(platform::ByteWriter& out, const std::string& storedPath) const
{
    return WriteRecordWith(out, false, storedPath);
}

bool CAssetBase::WriteRecordWith(platform::ByteWriter& out, bool withEdits, const std::string& storedPath) const
{
    guid.write(out);
    out.i32(rank);
    out.i64(date);
    out.text(storedPath);
    out.text(topic);
    out.text(caption);
    if (withEdits) {
        out.i32(int32_t(edits.size()));
        for (const auto& edit : edits)
            assetedits::write(*edit, out);
    } else {
        out.i32(0);
    }
    out.i32(exifSize());
    out.bytes(exifBlock.data(), exifBlock.size());
    out.i32(sourceFileSize);
    out.i32(editedWidth);
    out.i32(editedHeight);
    return out.ok();
}

bool CAssetBase::ReadRecord(platform::ByteReader& in)
{
    guid = AssetGuid::read(in);
    rank = in.i32();
    date = in.i64();
    path = in.textToZero();
    topic = in.textToZero();
    caption = in.textToZero();
    managedFile = false;

    ClearEdits();
    const int32_t editCount = in.i32();
    assetedits::readList(in, editCount, edits);

    exifBlock.clear();
    const int32_t exif = in.i32();
    if (exif < 0 || !in.canRead(uint64_t(exif), 1)) {
        in.fail("EXIF block past end of data");
    } else if (exif > 0) {
        exifBlock.resize(size_t(exif));
        if (!in.bytes(exifBlock.data(), exifBlock.size()))
            exifBlock.clear();
    }
    sourceFileSize = in.i32();
    readSize(in, editedWidth, editedHeight);
    return in.ok();
}

void CAssetBase::markManagedIn(const std::string& collectionRoot)
{
    managedFile = insideCollection(path, collectionRoot);
}

void CAssetBase::Dump(std::string& line) const
{
    line += guid.toText();
    line += ',';
    line += path;
    line += ',';
    line += topic;
    line += ',';
    line += caption;
    line += ',';
    line += rankDumpName(rank);
    line += ',';
    line += formatLocalDate(date, "%B %d %Y");
    line += ',';
    for (const auto& edit : edits)
        assetedits::dump(*edit, line);
}

bool CAssetImage::Load(platform::ByteReader& in)
{
    averageColour = in.i32();
    return ReadRecord(in);
}

bool CAssetImage::Save(platform::ByteWriter& out) const
{
    out.i32(kTypeImage);
    out.i32(averageColour);
    return WriteRecord(out);
}

bool CAssetVideo::Load(platform::ByteReader& in)
{
    readSize(in, frameWidth, frameHeight);
    return ReadRecord(in);
}

bool CAssetVideo::Save(platform::ByteWriter& out) const
{
    out.i32(kTypeVideo);
    out.i32(frameWidth);
    out.i32(frameHeight);
    return WriteRecord(out);
}

bool CAssetSlideShow::Load(platform::ByteReader& in) { return ReadRecord(in); }

bool CAssetSlideShow::Save(platform::ByteWriter& out) const
{
    out.i32(kTypeSlideShow);
    return WriteRecord(out);
}
