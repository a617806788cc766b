#include "collection/PathIndex.h"

#include <cstring>

namespace {

uint64_t load8(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

uint32_t load4(const char* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

uint64_t mix(uint64_t h)
{
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

// A hash of a text read eight bytes at a time (the last eight may overlap the ones before),
// salted with a length: a collection's paths are long and alike, and each is hashed once a
// scan.
uint64_t hashText(std::string_view s, uint64_t length)
{
    const char* p = s.data();
    const size_t n = s.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (length * 0xC2B2AE3D27D4EB4Full);
    if (n >= 8) {
        const char* last = p + n - 8;
        for (; p < last; p += 8)
            h = mix(h ^ load8(p));
        h = mix(h ^ load8(last));
    } else if (n >= 4) {
        h = mix(h ^ (uint64_t(load4(p)) << 32 | load4(p + n - 4)));
    } else if (n > 0) {
        h = mix(h ^ (uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 | uint64_t(uint8_t(p[n - 1])) << 16));
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

uint64_t hashName(std::string_view name) { return hashText(name, name.size()); }

// Folders of one collection share their start: their ends and lengths tell them apart well
// enough for a table (equal hashes are compared whole).
uint64_t hashFolder(std::string_view folder)
{
    constexpr size_t kTail = 32;
    return hashText(folder.size() > kTail ? folder.substr(folder.size() - kTail) : folder, folder.size());
}

// Two folders most often differ near their ends (the rank folders of one topic, a rank folder
// of two topics): the last sixteen bytes are compared first.
bool sameFolder(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.size() >= 16) {
        const char* endA = a.data() + a.size();
        const char* endB = b.data() + b.size();
        if (load8(endA - 8) != load8(endB - 8) || load8(endA - 16) != load8(endB - 16))
            return false;
    }
    return a == b;
}

// Names of one folder are short and differ in a few bytes: up to sixteen bytes are compared as
// two words, which costs less than a call to memcmp.
bool sameName(std::string_view a, std::string_view b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    if (n >= 8 && n <= 16)
        return load8(a.data()) == load8(b.data()) && load8(a.data() + n - 8) == load8(b.data() + n - 8);
    return std::memcmp(a.data(), b.data(), n) == 0;
}

size_t tableSizeFor(size_t count)
{
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

}  // namespace

// The arrays of paths keep their size: a build overwrites all it uses, and filling them anew
// for every build would cost as much as the build.
void PathIndex::clear()
{
    m_folderText.clear();
    m_folders.clear();
    m_loose = Group{};
    m_folderSlots.clear();
    m_paths = 0;
}

void PathIndex::release() { *this = PathIndex(); }

bool PathIndex::build(std::span<const std::string_view> paths)
{
    clear();
    const size_t n = paths.size();
    // Offsets are 32-bit: names (at most the paths themselves) past that are not indexed.
    uint64_t textBytes = 0;
    for (const std::string_view path : paths)
        textBytes += path.size();
    if (textBytes > UINT32_MAX || n > size_t(INT32_MAX))
        return false;
    m_paths = n;
    if (m_folderOf.size() < n) {
        m_folderOf.resize(n);
        m_firstOf.resize(n);
        m_nameHash.resize(n);
        m_nameLength.resize(n);
    }
    m_folderSlots.assign(tableSizeFor(16), 0);

    // Each path's folder, and its name's hash and length.
    std::string_view lastFolder;
    int32_t lastFolderId = kNone;
    // The paths' bytes lie wherever their strings were made: they are asked for ahead, both
    // ends, as a path of a collection spans two cache lines and the name is read first.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n && !paths[i + kAhead].empty()) {
            __builtin_prefetch(paths[i + kAhead].data());
            __builtin_prefetch(paths[i + kAhead].data() + paths[i + kAhead].size() - 1);
        }
        const std::string_view path = paths[i];
        const size_t slash = path.rfind('/');
        int32_t folder = kNone;
        std::string_view name = path;
        if (slash != std::string_view::npos && slash != 0 && slash + 1 != path.size()) {
            // Paths of one folder often follow each other: the last folder is tried first.
            const std::string_view folderPart = path.substr(0, slash);
            if (lastFolderId != kNone && sameFolder(folderPart, lastFolder)) {
                folder = lastFolderId;
            } else {
                folder = addFolder(folderPart, hashFolder(folderPart));
                lastFolder = folderPart;
                lastFolderId = folder;
            }
            name = path.substr(slash + 1);
        }
        m_folderOf[i] = folder;
        m_nameHash[i] = uint32_t(hashName(name));
        m_nameLength[i] = uint32_t(name.size());
        if (!name.empty()) {
            Group& group = groupOf(folder);
            ++group.members;
            group.nameBytes += uint32_t(name.size());
        }
    }

    // Each group's entries, names and table get a place of their own, one after another.
    uint64_t entries = 0, text = 0, slots = 0;
    auto arrange = [&](Group& group) {
        group.first = uint32_t(entries);
        group.textBegin = text;
        group.tableBegin = slots;
        group.tableSize = uint32_t(tableSizeFor(group.members));
        entries += group.members;
        text += group.nameBytes;
        slots += group.tableSize;
        group.members = 0;
        group.nameBytes = 0;
    };
    for (Group& group : m_folders)
        arrange(group);
    arrange(m_loose);
    if (m_entries.size() < entries)
        m_entries.resize(size_t(entries));
    if (m_text.size() < text)
        m_text.resize(size_t(text));
    m_slots.assign(size_t(slots), 0);

    // The entries in the list's order within each group; then each group's table, where a
    // path that an earlier one of the group repeats finds it.
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(paths[i + kAhead].data() + paths[i + kAhead].size() - m_nameLength[i + kAhead]);
        const uint32_t length = m_nameLength[i];
        m_firstOf[i] = kNone;
        if (length == 0)
            continue;
        Group& group = groupOf(m_folderOf[i]);
        const uint64_t begin = group.textBegin + group.nameBytes;
        std::memcpy(m_text.data() + begin, paths[i].data() + paths[i].size() - length, length);
        m_entries[group.first + group.members] = Entry{m_nameHash[i], uint32_t(begin), length, int32_t(i)};
        ++group.members;
        group.nameBytes += length;
    }
    auto makeTable = [&](const Group& group) {
        for (uint32_t place = 0; place < group.members; ++place)
            m_firstOf[size_t(m_entries[group.first + place].path)] = add(group, place);
    };
    for (const Group& group : m_folders)
        makeTable(group);
    makeTable(m_loose);
    return true;
}

int32_t PathIndex::add(const Group& group, uint32_t place)
{
    const Entry& entry = m_entries[group.first + place];
    const std::string_view name = text(entry.begin, entry.length);
    uint32_t* slots = m_slots.data() + group.tableBegin;
    const size_t mask = group.tableSize - 1;
    for (size_t slot = entry.hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t at = slots[slot];
        if (at == 0) {
            slots[slot] = place + 1;
            return entry.path;
        }
        const Entry& other = m_entries[group.first + at - 1];
        if (other.hash == entry.hash && sameName(text(other.begin, other.length), name))
            return other.path;
    }
}

int32_t PathIndex::lookup(const Group& group, std::string_view name, uint32_t hash) const
{
    const uint32_t* slots = m_slots.data() + group.tableBegin;
    const size_t mask = group.tableSize - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t at = slots[slot];
        if (at == 0)
            return kNone;
        const Entry& entry = m_entries[group.first + at - 1];
        if (entry.hash == hash && sameName(text(entry.begin, entry.length), name))
            return entry.path;
    }
}

std::string PathIndex::folder(int32_t f) const
{
    return std::string(folderText(m_folders[size_t(f)]));
}

int32_t PathIndex::findFolder(std::string_view folder) const
{
    if (m_folderSlots.empty())
        return kNone;
    const uint64_t h = hashFolder(folder);
    const size_t mask = m_folderSlots.size() - 1;
    for (size_t slot = size_t(h) & mask;; slot = (slot + 1) & mask) {
        const uint32_t at = m_folderSlots[slot];
        if (at == 0)
            return kNone;
        const Group& f = m_folders[at - 1];
        if (f.hash == h && sameFolder(folderText(f), folder))
            return int32_t(at - 1);
    }
}

int32_t PathIndex::addFolder(std::string_view folder, uint64_t hash)
{
    if ((m_folders.size() + 1) * 2 > m_folderSlots.size()) {
        std::vector<uint32_t> bigger(m_folderSlots.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t at : m_folderSlots) {
            if (at == 0)
                continue;
            size_t slot = size_t(m_folders[at - 1].hash) & mask;
            while (bigger[slot] != 0)
                slot = (slot + 1) & mask;
            bigger[slot] = at;
        }
        m_folderSlots.swap(bigger);
    }
    const size_t mask = m_folderSlots.size() - 1;
    size_t slot = size_t(hash) & mask;
    for (;; slot = (slot + 1) & mask) {
        const uint32_t at = m_folderSlots[slot];
        if (at == 0)
            break;
        const Group& f = m_folders[at - 1];
        if (f.hash == hash && sameFolder(folderText(f), folder))
            return int32_t(at - 1);
    }
    Group group;
    group.hash = hash;
    group.begin = uint32_t(m_folderText.size());
    group.length = uint32_t(folder.size());
    m_folderText.append(folder);
    m_folders.push_back(group);
    m_folderSlots[slot] = uint32_t(m_folders.size());
    return int32_t(m_folders.size() - 1);
}

int32_t PathIndex::find(int32_t folder, std::string_view name) const
{
    if (folder < 0 || folder >= folderCount())
        return kNone;
    return lookup(m_folders[size_t(folder)], name, uint32_t(hashName(name)));
}
