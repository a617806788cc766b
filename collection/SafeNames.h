#pragma once

#include <span>
#include <string>

// Names that arrive from outside (show files, packages, music lists) or that a user typed
// (topics) before they name a file or folder: such a name never leaves the folder it is put in.
namespace safenames {

// The last component of the name (after its last '\' or '/'), or "" when that cannot name an
// entry of a folder: empty, "." or "..", or holding a control character or ':'.
std::string cleanEntryName(const std::string& name);

// A topic as the name of its folder under the collection root: cleaned as above, and "" when
// it would be hidden from the scans (a leading '.') or equal one of the special folders' names
// without regard to case.
std::string topicFolderName(const std::string& topic, std::span<const std::string> specialNames);

}  // namespace safenames
