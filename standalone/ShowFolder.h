#pragma once

#include <string>
#include <vector>

// The show files a player goes through: every "*.qvr" file of the chosen file's folder (names
// matched and sorted without regard to case, hidden files left out), and the chosen file's
// place among them.
struct ShowFolderList {
    std::vector<std::string> paths;
    // The chosen file's place (its exact name first, else the first name equal without
    // regard to case); 0 when it is not there.
    int start = 0;
};

// An empty path, or one without a folder, gives an empty list: the current directory is
// never searched in its place.
ShowFolderList ListShowsBeside(const std::string& chosenPath);

// The folder part of a path, up to and including its last slash; "" when it has none.
std::string FolderOf(const std::string& path);
