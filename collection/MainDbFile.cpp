#include "collection/MainDbFile.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/ItemArena.h"
#include "platform/ByteStream.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"

namespace assetdb {

namespace {

std::string inDataFolder(const char* name)
{
    const std::string folder = g_dirTree ? g_dirTree->dataFolder : std::string();
    return folder + "/" + name;
}

bool saveText(const std::string& path, const std::string& text)
{
    return platform::saveFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}).ok();
}

}  // namespace

std::string MainDbPath() { return inDataFolder("maindb.kvd"); }
std::string MainDbTextPath() { return inDataFolder("maindb.txt"); }
std::string IconDbPath() { return inDataFolder("icondb.kvi"); }
std::string NewIconDbPath() { return inDataFolder(kNewIconDbName); }

int removeLeftovers(const std::string& dataFolder)
{
    static const std::vector<std::string> kSavedFiles = {"maindb.kvd", "maindb.txt", "icondb.kvi",
                                                         "Unproc.txt", "slideshow.kvs", "temp1.qvr"};
    int removed = platform::removeLeftoverAsides(dataFolder, kSavedFiles);
    if (platform::removeFile(dataFolder + "/" + kNewIconDbName))
        ++removed;
    return removed;
}

namespace {

// A record is at least this many bytes of the file: counts are believed only as far as the
// bytes can hold such records.
constexpr uint64_t kMinRecordBytes = 48;

// The version and the entry count; false (with the problem set) when the file is not version 11.
bool readHeader(platform::ByteReader& in, MainDbContents& db, int32_t& count)
{
    const int32_t version = in.i32();
    if (!in.ok() || version != kMainDbVersion) {
        db.problem = in.ok() ? "version " + std::to_string(version) + " is not " + std::to_string(kMainDbVersion)
                             : "no version";
        return false;
    }
    db.loaded = true;
    count = in.i32();
    return true;
}

size_t expectedItems(int32_t count, uint64_t bytesLeft)
{
    return size_t(std::min<uint64_t>(uint64_t(std::max(count, 0)), bytesLeft / kMinRecordBytes));
}

// One entry: its type id and, for a known type, the item's record. A complete record of a
// known type becomes an item; an unknown type makes none and the next word is read as the
// next entry's type.
void readEntry(platform::ByteReader& in, const std::string& collectionRoot, AssetList& items)
{
    const int32_t type = in.i32();
    auto item = CAssetBase::CreateOfType(type);
    if (!item || !in.ok())
        return;
    if (item->Load(in)) {
        item->markManagedIn(collectionRoot);
        items.push_back(std::move(item));
    }
}

void noteProblem(const platform::ByteReader& in, MainDbContents& db)
{
    if (!in.ok())
        db.problem = "entry " + std::to_string(db.items.size()) + ": " + in.error();
}

// A database file read a window at a time: the records are parsed from memory (the reader's
// fast inline fields) while the file never sits in memory whole, which in a program that has
// just started would cost a fresh page for every 4 KB of it.
class FileWindow {
public:
    FileWindow(const platform::FileHandle& file, uint64_t size) : m_file(file), m_left(size) {}

    // The bytes read and not yet consumed.
    std::span<const uint8_t> unread() const { return {m_buffer.get() + m_begin, m_end - m_begin}; }
    void consume(size_t n) { m_begin += n; }
    // Every byte of the file has been read into the window.
    bool holdsTheEnd() const { return m_left == 0; }

    // Makes sure at least wanted bytes are unread (or all that is left of the file): the
    // unread bytes move to the front and as much of the file follows as the buffer holds.
    // False when the file ended before its size
    // or a read failed.
    bool fill(size_t wanted)
    {
        const size_t unreadBytes = m_end - m_begin;
        if (m_left == 0 || unreadBytes >= wanted)
            return true;
        if (m_capacity < wanted) {
            // Room for a few records past what is wanted, but never more than the file has.
            const size_t capacity = size_t(std::min<uint64_t>(4 * uint64_t(wanted), unreadBytes + m_left));
            // Not cleared: every byte the parser sees was read into it first.
            auto buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            if (unreadBytes > 0)
                std::memcpy(buffer.get(), m_buffer.get() + m_begin, unreadBytes);
            m_buffer = std::move(buffer);
            m_capacity = capacity;
        } else if (unreadBytes > 0) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_begin, unreadBytes);
        }
        m_begin = 0;
        m_end = unreadBytes;
        const size_t count = size_t(std::min<uint64_t>(m_left, m_capacity - m_end));
        if (m_file.read(m_buffer.get() + m_end, count) != count)
            return false;
        m_end += count;
        m_left -= count;
        return true;
    }

private:
    const platform::FileHandle& m_file;
    uint64_t m_left;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The window is topped up whenever less than this is unread: a record is a few hundred bytes
// unless it carries an EXIF block.
constexpr size_t kMinUnread = size_t(64) << 10;

// The entries of a file of the given size, read through a window; false when the file could
// not be read to its end (nothing is kept then, as when a whole read fails).
bool readWindowed(const platform::FileHandle& file, uint64_t size, const std::string& collectionRoot,
                  MainDbContents& db)
{
    FileWindow window(file, size);
    size_t wanted = kMinUnread;
    if (!window.fill(wanted))
        return false;
    int32_t count = 0;
    {
        platform::ByteReader header(window.unread());
        if (!readHeader(header, db, count))
            return true;
        noteProblem(header, db);
        if (!header.ok())
            return true;
        window.consume(size_t(header.position()));
    }
    const size_t expected = expectedItems(count, size > 8 ? size - 8 : 0);
    ItemArena::Scope arena(expected * sizeof(CAssetImage));
    db.items.reserve(expected);
    for (int32_t i = 0; i < count;) {
        if (!window.fill(wanted))
            return false;
        platform::ByteReader in(window.unread());
        readEntry(in, collectionRoot, db.items);
        if (!in.ok() && !window.holdsTheEnd()) {
            // A failure inside the window may be a record running past it: read the entry
            // again from its start with twice the bytes, until the window holds the file's
            // end and a failure is the file's own.
            wanted = 2 * size_t(in.size());
            continue;
        }
        window.consume(size_t(in.position()));
        noteProblem(in, db);
        if (!in.ok())
            break;
        ++i;
    }
    return true;
}

}  // namespace

MainDbContents readMainDb(platform::ByteReader& in, const std::string& collectionRoot)
{
    MainDbContents db;
    int32_t count = 0;
    if (!readHeader(in, db, count))
        return db;
    const size_t expected = expectedItems(count, in.remaining());
    ItemArena::Scope arena(expected * sizeof(CAssetImage));
    db.items.reserve(expected);
    for (int32_t i = 0; i < count && in.ok(); ++i)
        readEntry(in, collectionRoot, db.items);
    noteProblem(in, db);
    return db;
}

MainDbContents loadMainDb(const std::string& path, const std::string& collectionRoot)
{
    if (!platform::pathExists(path))
        return {};
    MainDbContents db;
    // The data folder's files are never read through a link in their place.
    if (auto file = platform::openForReading(path, platform::Links::Refuse)) {
        const int64_t size = file->size();
        if (size < 0 || !readWindowed(*file, uint64_t(size), collectionRoot, db)) {
            db = MainDbContents{};
            db.problem = "read error on " + path;
        }
    } else {
        db.problem = file.error();
    }
    // A link is put aside as well (never what it points to), so that saves can go on.
    if (!db.problem.empty() && (platform::isRegularFile(path) || platform::isSymbolicLink(path))) {
        if (auto aside = platform::keepAside(path))
            db.keptAside = *aside;
    }
    return db;
}

bool saveMainDb(const std::string& path, const AssetList& items)
{
    return platform::writeFileAtomically(path, [&](platform::ByteWriter& out) {
        out.i32(kMainDbVersion);
        out.i32(int32_t(items.size()));
        for (const auto& item : items)
            item->Save(out);
        return true;
    });
}

std::string mainDbText(const AssetList& items)
{
    std::string text = "Version = " + std::to_string(kMainDbVersion) + "\r\n";
    text += "Number of Assets = " + std::to_string(items.size()) + "\r\n";
    for (const auto& item : items) {
        item->Dump(text);
        text += "\r\n";
    }
    return text;
}

bool saveMainDbText(const std::string& path, const AssetList& items) { return saveText(path, mainDbText(items)); }

}  // namespace assetdb
