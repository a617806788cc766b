#pragma once

#include <string>
#include <vector>

namespace imaging {

// The single patterns of a pattern list such as "*.bmp; *.jpg" ("*.bmp", "*.jpg").
std::vector<std::string> splitPatterns(const std::string& patternList);

// True when a file name matches one of the patterns of a list, without regard to case
// ("photo.JPG" is a picture).
bool matchesPatterns(const std::string& patternList, const std::string& fileName);

}  // namespace imaging
