#pragma once

#include <string>
#include <vector>

namespace platform {

// Where things live on this desktop: the XDG folders and the program's own folders.
// Paths carry no trailing slash.
std::string homeFolder();
std::string picturesFolder();
std::string musicFolder();
std::string programFolder();  // the folder of the running executable

// The read-only program data: QUORVANE_SYSTEM_DIR when set, else <bin>/../share/quorvane/Data
// when installed, else <bin>/Data in the build tree.
std::string defaultSystemFolder();

// Whether a folder holds program data (the main screen's layout is always there): a system
// folder remembered from an earlier start may since have been removed or emptied.
bool holdsProgramData(const std::string& folder);

// The default collection root: the pictures folder + "/KVT".
std::string defaultCollectionRoot();

// The writable work folders live under the per-user cache, one per program kind
// ("temp" for the main program, "tempss" for the screen saver). Each package read unpacks
// into a fresh subfolder named after this process; a program deletes only folders it made
// and, at start, the folders of processes no longer running. The work folder itself goes
// when it is left empty: no running program of ours uses it then.
class WorkFolders {
public:
    // <cache>/quorvane/temp or <cache>/quorvane/tempss, chosen by the program kind.
    static std::string base();
    // A new empty folder of this process under base(); "" when it cannot be made.
    static std::string newUnpackFolder();
    // A fixed per-process folder under base() for scratch files (title slides, exports).
    static std::string scratchFolder();
    // Deletes every folder this process made under base(), and base() when that left it empty.
    static void removeOwn();
    // Deletes folders under base() whose owning process no longer runs, and base() when that
    // left it empty.
    static void cleanStale();
    // Deletes base() when it is empty.
    static void removeBaseIfUnused();
};

}  // namespace platform
