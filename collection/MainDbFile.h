#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collection/CAssetBase.h"
#include "platform/ProgramKind.h"
#include "platform/Result.h"

class CDirTree;

namespace platform {
class ByteReader;
}

// The collection database file "maindb.kvd" and its text dump "maindb.txt": what the
// collection database calls to load and save its records.
namespace assetdb {

using AssetList = std::vector<std::unique_ptr<CAssetBase>>;

inline constexpr int32_t kMainDbVersion = 11;

// The data folder's "maindb.kvd", "maindb.txt" and "icondb.kvi".
std::string MainDbPath();
std::string MainDbTextPath();
std::string IconDbPath();
// The thumbnail file a purge builds before it takes "icondb.kvi"'s place.
inline constexpr const char* kNewIconDbName = "newicondb.kvi";
std::string NewIconDbPath();

// Removes what saves and moves left when the program that made them was killed half-way: the
// hidden temporaries nobody holds (".qv-save-<pid>-<n>", ".qv-move-<pid>-<n>") in the folders the
// programs save into (the data folder, the collection's "_Slideshow" and "_Export" folders, the
// settings folder). Nothing else goes: a user's "maindb.kvd.backup" stays, and so does a
// "newicondb.kvi" (a purge that a crash cut short is finished or undone by
// finishInterruptedPurge, which knows its own). Every program calls this at start; what a
// running program is writing stays. Returns how many went.
int removeLeftovers(const CDirTree& folders, platform::ProgramKind kind);

// A purge's record of itself, "/.quorvane-purge" in the data folder: a purge writes it (synced)
// before it builds "newicondb.kvi", and again once that file is whole and synced, before the purged
// database takes "maindb.kvd"'s place; it removes it once "newicondb.kvi" took "icondb.kvi"'s. So
// after a crash at any step the start knows whether "newicondb.kvi" is its own and which database
// it belongs to.
struct PurgeMark {
    // The new thumbnail file is whole (else the purge was still building it).
    bool complete = false;
    // The purged database: its number of records, their identities in order (guidsDigest) and
    // the new thumbnail file's length.
    int32_t count = 0;
    uint64_t guids = 0;
    int64_t iconBytes = 0;
};
inline constexpr const char* kPurgeMarkName = ".quorvane-purge";
std::string PurgeMarkPath();
// A digest of the items' identities in order, and of their number.
uint64_t guidsDigest(const AssetList& items);
platform::Status savePurgeMark(const PurgeMark& mark);
// The mark the data folder holds; none when there is none or it cannot be read.
std::optional<PurgeMark> readPurgeMark();
// At the main program's start, with the database just loaded: a purge that a crash cut short is
// finished when the purged database is the one in place ("newicondb.kvi" takes "icondb.kvi"'s
// place) and undone otherwise ("newicondb.kvi" goes: the database and thumbnails on disk are the
// ones from before the purge); a "newicondb.kvi" no mark names is not ours and stays. Returns
// what was done, for the log ("" when there was nothing to do).
std::string finishInterruptedPurge(const AssetList& items);

struct MainDbContents {
    // The file was there and of version 11: the collection is what it held.
    bool loaded = false;
    AssetList items;
    // Why the file could not be read whole (empty when it could, or when there was none).
    std::string problem;
    // Where a file that could not be read whole now lies, so that no save writes over it.
    std::string keptAside;
};

// Reads the item entries of a database held in a reader. Entries of unknown type make no
// item; reading stops at the end of the data whatever the counts say, keeping every complete
// entry before it. An item is managed when its file lies inside the collection root.
MainDbContents readMainDb(platform::ByteReader& in, const std::string& collectionRoot);

// Loads a database file. A file that exists but cannot be read whole (unreadable, of another
// version, cut short) is renamed aside first; what could be read of it is returned.
MainDbContents loadMainDb(const std::string& path, const std::string& collectionRoot);

// Writes the database aside and replaces the file only when every byte was written; a failure
// carries the system's reason.
platform::Status saveMainDb(const std::string& path, const AssetList& items);

// The text dump: CR LF line ends, English month names.
std::string mainDbText(const AssetList& items);
platform::Status saveMainDbText(const std::string& path, const AssetList& items);

}  // namespace assetdb
