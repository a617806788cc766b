#pragma once

#include <span>
#include <string>

// Names that arrive from outside (show files, packages, music lists) or that a user typed
// (topics) before they name a file or folder: such a name never leaves the folder it is put in.
namespace safenames {

// The nine characters that no topic or show title holds, since both become file names.
inline constexpr char kForbiddenNameCharacters[] = "\\/?*:\"<>|";

// Replaces each forbidden character by a blank, or cuts it off when it is the last one; true
// when any was found. What the topic and title boxes do with what is typed into them.
bool replaceForbiddenCharacters(std::string& text);

// The last component of the name (after its last '\' or '/'), or "" when that cannot name an
// entry of a folder: empty, "." or "..", or holding a control character or ':'.
std::string cleanEntryName(const std::string& name);

// A topic as the name of its folder under the collection root: cleaned as above, and "" when
// it would be hidden from the scans (a leading '.') or equal one of the special folders' names
// without regard to case.
std::string topicFolderName(const std::string& topic, std::span<const std::string> specialNames);

// The topic a show file's name gives the items it brings into the collection: the name after
// the last '\' or '/', cut before its last '.', in upper case, its forbidden characters
// replaced. Never a name topicFolderName refuses: such a file name gives constants::kNoTopic.
std::string topicFromShowFileName(const std::string& path, std::span<const std::string> specialNames);

}  // namespace safenames
