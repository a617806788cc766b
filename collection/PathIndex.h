#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A list of file paths (the collection's items') grouped by folder, for the scan: each folder
// is listed once and the names of its listing are looked up here, instead of the file system
// being asked about every path (a stat a file costs many times a listing). Each folder's names
// have a small table of their own, so that a folder's lookups stay in a few cache lines. The
// index keeps copies of the names, so it outlives the paths it was built from, and keeps its
// memory from one build to the next.
//
// A path's folder is everything before its last '/'. Paths without one, or with it first or
// last, are "loose": they have no folder to list. Names compare exactly, as paths do.
class PathIndex {
public:
    static constexpr int32_t kNone = -1;

    // False (and nothing indexed) only when the names would not fit the index's offsets.
    bool build(std::span<const std::string_view> paths);
    void clear();
    // Gives the memory back.
    void release();

    // The distinct folders, in the order their first paths came.
    int32_t folderCount() const { return int32_t(m_folders.size()); }
    std::string folder(int32_t f) const;
    int32_t findFolder(std::string_view folder) const;

    // The first path (its index in the list built from) of folder f with that name, or kNone.
    int32_t find(int32_t folder, std::string_view name) const;

    // Path i's folder: kNone for a loose or an empty path.
    int32_t folderOf(size_t i) const { return m_folderOf[i]; }
    // The first path of the list that is the same as path i (i itself when none before it
    // was); kNone for an empty path.
    int32_t firstOf(size_t i) const { return m_firstOf[i]; }

private:
    // A path as the tables hold it: the paths of one folder lie together, in the list's order.
    struct Entry {
        uint32_t hash;    // of the name
        uint32_t begin;   // of the name in m_text
        uint32_t length;
        int32_t path;     // its index in the list built from
    };
    // A folder, or the group of loose paths.
    struct Group {
        uint64_t hash = 0;
        uint32_t begin = 0;   // of the folder's own name in m_folderText
        uint32_t length = 0;
        uint32_t members = 0;
        uint32_t first = 0;       // its entries: m_entries[first ... first + members)
        uint32_t nameBytes = 0;   // the members' names, together in m_text from textBegin
        uint64_t textBegin = 0;
        // Its table: m_slots[tableBegin ... tableBegin + tableSize), tableSize a power of two;
        // a slot holds a member's place (0 ... members - 1) + 1, 0 when empty.
        uint64_t tableBegin = 0;
        uint32_t tableSize = 0;
    };

    std::string_view text(uint64_t begin, uint32_t length) const
    {
        return std::string_view(m_text.data() + begin, length);
    }
    std::string_view folderText(const Group& folder) const
    {
        return std::string_view(m_folderText.data() + folder.begin, folder.length);
    }
    int32_t addFolder(std::string_view folder, uint64_t hash);
    // The first path of the group with that name; when adding, the entry at place becomes it
    // unless an earlier one has the name.
    int32_t lookup(const Group& group, std::string_view name, uint32_t hash) const;
    int32_t add(const Group& group, uint32_t place);
    Group& groupOf(int32_t folder) { return folder == kNone ? m_loose : m_folders[size_t(folder)]; }

    // The names, each group's together, and the folders' own names.
    std::string m_text;
    std::string m_folderText;
    std::vector<Group> m_folders;
    Group m_loose;
    std::vector<uint32_t> m_folderSlots;  // open addressing: folder index + 1, 0 empty
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_slots;  // every group's table, one after another
    // By path (the first m_paths of each): its folder (kNone loose or empty), its first equal
    // path (kNone: empty), and while building, its name's hash and length.
    size_t m_paths = 0;
    std::vector<int32_t> m_folderOf;
    std::vector<int32_t> m_firstOf;
    std::vector<uint32_t> m_nameHash;
    std::vector<uint32_t> m_nameLength;
};
