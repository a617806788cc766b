/*
 * Splits a semicolon-separated pattern list and tests a file name against each piece with the
 * platform's wildcard matcher.
 */
#include "imaging/FileTypes.h"

#include "platform/FileOps.h"

namespace imaging {

std::vector<std::string> splitPatterns(const std::string& patternList)
{
    std::vector<std::string> out;
    std::string current;
    // The added ';' flushes the last pattern. Spaces are dropped wherever they stand, and the
    // empty pieces that ";;" leaves are skipped.
    for (char c : patternList + ";") {
        if (c == ';') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else if (c != ' ') {
            current += c;
        }
    }
    return out;
}

bool matchesPatterns(const std::string& patternList, const std::string& fileName)
{
    for (const std::string& p : splitPatterns(patternList)) {
        if (platform::wildcardMatch(p, fileName))
            return true;
    }
    return false;
}

}  // namespace imaging
