#include "collection/MainDbFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "collection/AssetEdits.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/ItemArena.h"
#include "imaging/XForm.h"
#include "platform/ByteStream.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Parallel.h"
#include "platform/Settings.h"

namespace assetdb {

namespace {

std::string inDataFolder(const char* name)
{
    const std::string folder = g_dirTree ? g_dirTree->dataFolder : std::string();
    return folder + "/" + name;
}

platform::Status saveText(const std::string& path, const std::string& text)
{
    return platform::saveFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

std::string MainDbPath() { return inDataFolder("maindb.kvd"); }
std::string MainDbTextPath() { return inDataFolder("maindb.txt"); }
std::string IconDbPath() { return inDataFolder("icondb.kvi"); }
std::string NewIconDbPath() { return inDataFolder(kNewIconDbName); }

std::string PurgeMarkPath() { return inDataFolder(kPurgeMarkName); }

int removeLeftovers(const CDirTree& folders, platform::ProgramKind)
{
    int removed = platform::removeLeftovers(folders.dataFolder);
    for (const int special : {CDirTree::kSlideshowFolder, CDirTree::kExportFolder})
        removed += platform::removeLeftovers(folders.assetRoot + "/" + folders.GetFolderName(special));
    removed += platform::removeLeftovers(platform::SettingsStore::folder());
    return removed;
}

namespace {

// The mark's first bytes, and its version.
constexpr char kPurgeMarkMagic[8] = {'Q', 'V', 'P', 'U', 'R', 'G', 'E', '1'};

}  // namespace

uint64_t guidsDigest(const AssetList& items)
{
    // FNV-1a over the count and every identity's sixteen bytes, in order.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash ^= p[i];
            hash *= 0x100000001b3ull;
        }
    };
    const uint64_t count = items.size();
    add(&count, sizeof count);
    for (const auto& item : items) {
        const AssetGuid& g = item->guid;
        add(&g.data1, sizeof g.data1);
        add(&g.data2, sizeof g.data2);
        add(&g.data3, sizeof g.data3);
        add(g.data4, sizeof g.data4);
    }
    return hash;
}

platform::Status savePurgeMark(const PurgeMark& mark)
{
    return platform::saveFileAtomicallyWith(PurgeMarkPath(), [&](platform::ByteWriter& out) {
        out.bytes(kPurgeMarkMagic, sizeof kPurgeMarkMagic);
        out.i32(mark.complete ? 1 : 0);
        out.i32(mark.count);
        out.i64(int64_t(mark.guids));
        out.i64(mark.iconBytes);
        return true;
    });
}

std::optional<PurgeMark> readPurgeMark()
{
    const auto bytes = platform::readFile(PurgeMarkPath(), 64);
    if (!bytes)
        return std::nullopt;
    platform::ByteReader in(*bytes);
    char magic[sizeof kPurgeMarkMagic] = {};
    in.bytes(magic, sizeof magic);
    PurgeMark mark;
    mark.complete = in.i32() == 1;
    mark.count = in.i32();
    mark.guids = uint64_t(in.i64());
    mark.iconBytes = in.i64();
    if (!in.ok() || std::memcmp(magic, kPurgeMarkMagic, sizeof magic) != 0)
        return std::nullopt;
    return mark;
}

std::string finishInterruptedPurge(const AssetList& items)
{
    const std::optional<PurgeMark> mark = readPurgeMark();
    if (!mark) {
        // A mark that cannot be read names nothing: it goes, and any "newicondb.kvi" stays.
        if (platform::pathExists(PurgeMarkPath()))
            platform::removeFile(PurgeMarkPath());
        return {};
    }
    std::string done;
    const std::string built = NewIconDbPath();
    if (platform::pathExists(built)) {
        const bool purgedInPlace = mark->complete && mark->count == int32_t(items.size()) &&
                                   mark->guids == guidsDigest(items) && platform::fileSize(built) == mark->iconBytes;
        if (purgedInPlace) {
            const platform::Status placed = platform::renameDurably(built, IconDbPath());
            done = placed ? "An interrupted purge was finished: its thumbnails took their place."
                          : "An interrupted purge could not be finished: " + placed.error();
            if (!placed)
                return done;  // the mark stays for the next start
        } else {
            platform::removeFile(built);
            done = "An interrupted purge was undone: the database it had not replaced keeps its thumbnails.";
        }
    }
    platform::removeFile(PurgeMarkPath());
    return done;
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
    // A negative count is damage, never an empty collection. (A count larger than the bytes
    // hold is found when the entries run past the end, with the complete ones before it kept.)
    if (in.ok() && count < 0)
        in.fail("item count " + std::to_string(count) + " is negative");
    return true;
}

// Bytes after the last entry the count names are damage too: the count or an entry is wrong.
void noteLeftovers(uint64_t left, MainDbContents& db)
{
    if (left > 0 && db.problem.empty())
        db.problem = std::to_string(left) + " bytes after the last of " + std::to_string(db.items.size()) + " entries";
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
    // The bytes of the file not consumed yet, read or not.
    uint64_t bytesLeft() const { return (m_end - m_begin) + m_left; }

    // Makes sure at least wanted bytes are unread (or all that is left of the file): the
    // unread bytes move to the front and as much of the file follows as the buffer holds.
    // False when the file ended before its size or a read failed.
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
        if (!m_file.readAt(m_buffer.get() + m_end, count, m_offset))
            return false;
        m_end += count;
        m_left -= count;
        m_offset += count;
        return true;
    }

private:
    const platform::FileHandle& m_file;
    uint64_t m_left;
    uint64_t m_offset = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The window is topped up whenever less than this is unread: a record is a few hundred bytes
// unless it carries an EXIF block.
constexpr size_t kMinUnread = size_t(64) << 10;

// Reads an entry as readEntry does (the same fields, counts and checks) without making its
// item: true when the whole entry lies in the reader's bytes, which it is moved past.
// The loading thread cuts the file into batches of whole entries with it.
bool skipEntry(platform::ByteReader& in, std::vector<std::unique_ptr<CXFormBase>>& scratchEdits)
{
    // The kinds' own fields in front of the record (CAssetImage::Load, CAssetVideo::Load).
    switch (in.i32()) {
    case CAssetBase::kTypeImage:
        in.skip(4);
        break;
    case CAssetBase::kTypeVideo:
        in.skip(8);
        break;
    case CAssetBase::kTypeSlideShow:
        break;
    default:
        return in.ok();
    }
    // The record (CAssetBase::ReadRecord): GUID, rank, date, three texts, edits, EXIF block,
    // file size and picture size.
    in.skip(16 + 4 + 8);
    for (int text = 0; text < 3; ++text)
        in.skip(in.u16());
    assetedits::readList(in, in.i32(), scratchEdits);
    scratchEdits.clear();
    const int32_t exif = in.i32();
    if (exif < 0)
        return in.fail("EXIF block past end of data");
    in.skip(uint64_t(exif));
    in.skip(12);
    return in.ok();
}

// Makes the items of batches of whole entries on worker threads while the loading thread
// reads the file and cuts it into batches: in a program that has just started, a load's time
// goes into the fresh memory its items and texts take, which the kernel gives out as fast on
// several cores as on one. Batches are handed back in file order.
class BatchReader {
public:
    // Entries are cut into batches of about this size.
    static constexpr size_t kBatchBytes = size_t(128) << 10;

    // Null when no worker can be started.
    static std::unique_ptr<BatchReader> start(int workers, const std::string& collectionRoot, size_t expectedItems)
    {
        auto reader = std::unique_ptr<BatchReader>(new BatchReader(collectionRoot, workers));
        const size_t arenaBytes = expectedItems / size_t(workers) * sizeof(CAssetImage);
        try {
            for (int w = 0; w < workers; ++w)
                reader->m_threads.emplace_back([r = reader.get(), arenaBytes] { r->work(arenaBytes); });
        } catch (const std::system_error&) {
            if (reader->m_threads.empty())
                return nullptr;
        }
        return reader;
    }

    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;

    ~BatchReader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // Adds a whole entry to the batch being cut; a full batch goes to the workers.
    void add(std::span<const uint8_t> entry)
    {
        if (m_cutEntries == 0)
            m_cut = buffer();
        m_cut.insert(m_cut.end(), entry.begin(), entry.end());
        ++m_cutEntries;
        if (m_cut.size() >= kBatchBytes)
            submitCut();
    }

    // Waits for every batch and appends their items in file order. False when a batch did not
    // read as it was cut (the cut and the reading disagree about an entry's length); a
    // failure of a worker (memory) is thrown here.
    bool finish(AssetList& items)
    {
        submitCut();
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished == m_batches.size(); });
        for (Batch& batch : m_batches) {
            if (batch.failure)
                std::rethrow_exception(batch.failure);
            if (!batch.asCut)
                return false;
            for (auto& item : batch.items)
                items.push_back(std::move(item));
        }
        m_batches.clear();
        m_next = m_finished = 0;
        return true;
    }

private:
    struct Batch {
        std::vector<uint8_t> bytes;
        int entries = 0;
        AssetList items;
        bool asCut = false;
        std::exception_ptr failure;
    };

    BatchReader(const std::string& collectionRoot, int workers) : m_root(collectionRoot)
    {
        m_threads.reserve(size_t(workers));
    }

    // Memory for the next batch: one given back by a worker when there is one (the number of
    // batches in flight stays bounded), else a new one.
    std::vector<uint8_t> buffer()
    {
        std::unique_lock lock(m_mutex);
        if (m_spare.empty() && m_buffers >= 2 * m_threads.size() + 2)
            m_done.wait(lock, [this] { return !m_spare.empty(); });
        if (m_spare.empty()) {
            ++m_buffers;
            std::vector<uint8_t> fresh;
            fresh.reserve(kBatchBytes + (kBatchBytes >> 2));
            return fresh;
        }
        std::vector<uint8_t> spare = std::move(m_spare.back());
        m_spare.pop_back();
        return spare;
    }

    void submitCut()
    {
        if (m_cutEntries == 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_batches.push_back(Batch{std::move(m_cut), m_cutEntries, {}, false, nullptr});
        }
        m_cut = {};
        m_cutEntries = 0;
        m_work.notify_one();
    }

    void work(size_t arenaBytes)
    {
        ItemArena::Scope arena(arenaBytes);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stop || m_next < m_batches.size(); });
            if (m_stop)
                return;
            // A deque keeps its elements in place while the loading thread adds batches.
            Batch& batch = m_batches[m_next++];
            lock.unlock();
            try {
                platform::ByteReader in(batch.bytes);
                batch.items.reserve(size_t(batch.entries));
                for (int e = 0; e < batch.entries && in.ok(); ++e)
                    readEntry(in, m_root, batch.items);
                batch.asCut = in.ok() && in.remaining() == 0;
            } catch (...) {
                batch.failure = std::current_exception();
            }
            lock.lock();
            ++m_finished;
            batch.bytes.clear();
            m_spare.push_back(std::move(batch.bytes));
            m_done.notify_all();
        }
    }

    const std::string m_root;
    // The batch being cut (the loading thread's own).
    std::vector<uint8_t> m_cut;
    int m_cutEntries = 0;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Batch> m_batches;
    size_t m_next = 0;
    size_t m_finished = 0;
    std::vector<std::vector<uint8_t>> m_spare;
    size_t m_buffers = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// A worker for every this many bytes of the file, as far as the machine has cores to spare
// (none on a thread that must not start threads of its own), and never more than a few: the
// loading thread's reading and cutting is a quarter of the work.
constexpr int64_t kBytesPerWorker = int64_t(256) << 10;
constexpr int kMaxWorkers = 4;

enum class WindowedRead { Read, ReadError, CutDisagreed };

// The entries of a file of the given size, read through a window: ReadError when the file
// could not be read to its end (nothing is kept then, as when a whole read fails).
// With batches, entries are cut by skipEntry and made by workers until one does not end
// inside the file; from there on (the file's end, or damage) they are read here one by one,
// so that the items and the problem are those of the reading alone.
WindowedRead readWindowed(const platform::FileHandle& file, uint64_t size, const std::string& collectionRoot,
                          bool withBatches, MainDbContents& db)
{
    FileWindow window(file, size);
    size_t wanted = kMinUnread;
    if (!window.fill(wanted))
        return WindowedRead::ReadError;
    int32_t count = 0;
    {
        platform::ByteReader header(window.unread());
        if (!readHeader(header, db, count))
            return WindowedRead::Read;
        if (!header.ok()) {
            db.problem = header.error();
            return WindowedRead::Read;
        }
        window.consume(size_t(header.position()));
    }
    const size_t expected = expectedItems(count, size > 8 ? size - 8 : 0);
    db.items.reserve(expected);
    const int workers = std::min(platform::parallelChunks(int64_t(size), kBytesPerWorker) - 1, kMaxWorkers);
    std::unique_ptr<BatchReader> batches =
        withBatches && workers > 0 ? BatchReader::start(workers, collectionRoot, expected) : nullptr;
    std::vector<std::unique_ptr<CXFormBase>> scratchEdits;
    // Until the batches end, every item is made on a worker.
    std::optional<ItemArena::Scope> arena;
    if (!batches)
        arena.emplace(expected * sizeof(CAssetImage));
    for (int32_t i = 0; i < count;) {
        if (!window.fill(wanted))
            return WindowedRead::ReadError;
        platform::ByteReader in(window.unread());
        if (batches) {
            if (skipEntry(in, scratchEdits)) {
                const size_t length = size_t(in.position());
                batches->add(window.unread().first(length));
                window.consume(length);
                ++i;
                continue;
            }
            if (!window.holdsTheEnd()) {
                wanted = 2 * size_t(in.size());
                continue;
            }
            // An entry that does not end inside the file: the rest is read here, after the
            // items of every batch before it.
            if (!batches->finish(db.items))
                return WindowedRead::CutDisagreed;
            batches.reset();
            arena.emplace(0);
            continue;
        }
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
    if (batches && !batches->finish(db.items))
        return WindowedRead::CutDisagreed;
    if (db.problem.empty())
        noteLeftovers(window.bytesLeft(), db);
    return WindowedRead::Read;
}

}  // namespace

MainDbContents readMainDb(platform::ByteReader& in, const std::string& collectionRoot)
{
    MainDbContents db;
    int32_t count = 0;
    if (!readHeader(in, db, count))
        return db;
    if (!in.ok()) {
        db.problem = in.error();
        return db;
    }
    const size_t expected = expectedItems(count, in.remaining());
    ItemArena::Scope arena(expected * sizeof(CAssetImage));
    db.items.reserve(expected);
    for (int32_t i = 0; i < count && in.ok(); ++i)
        readEntry(in, collectionRoot, db.items);
    noteProblem(in, db);
    if (in.ok())
        noteLeftovers(in.remaining(), db);
    return db;
}

MainDbContents loadMainDb(const std::string& path, const std::string& collectionRoot)
{
    // Nothing there, or a link to a file not made yet (the first save makes it through the link).
    if (!platform::pathExists(path) || (platform::isSymbolicLink(path) && platform::fileSize(path) < 0))
        return {};
    MainDbContents db;
    // A link in the file's place is read through: the collection kept elsewhere and linked in.
    if (auto file = platform::openForReading(path)) {
        const int64_t size = file->size();
        WindowedRead read = WindowedRead::ReadError;
        if (size >= 0) {
            read = readWindowed(*file, uint64_t(size), collectionRoot, true, db);
            if (read == WindowedRead::CutDisagreed) {
                // Never expected: the entries are read again, all on this thread.
                db = MainDbContents{};
                read = readWindowed(*file, uint64_t(size), collectionRoot, false, db);
            }
        }
        if (read != WindowedRead::Read) {
            db = MainDbContents{};
            db.problem = "read error on " + path;
        }
    } else {
        db.problem = file.error();
    }
    // A file that cannot be read is put aside, so that saves can go on (a link that names nothing
    // readable goes aside itself, never what it points to).
    if (!db.problem.empty() && (platform::isRegularFile(path) || platform::isSymbolicLink(path))) {
        if (auto aside = platform::keepAside(path))
            db.keptAside = *aside;
    }
    return db;
}

platform::Status saveMainDb(const std::string& path, const AssetList& items)
{
    return platform::saveFileAtomicallyWith(path, [&](platform::ByteWriter& out) {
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

platform::Status saveMainDbText(const std::string& path, const AssetList& items)
{
    return saveText(path, mainDbText(items));
}

}  // namespace assetdb
