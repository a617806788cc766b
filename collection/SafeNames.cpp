/*
 * Turns names that come from outside, or that a user typed, into single folder entries.
 * cleanEntryName keeps only the last path component and refuses dot names, control characters and
 * ':'. topicFolderName adds the checks for hidden and special folders. topicFromShowFileName
 * strips the extension, upper-cases, replaces forbidden characters and falls back to the no-topic
 * name.
 */
#include "collection/SafeNames.h"

#include <algorithm>
#include <cstring>

#include "imaging/Constants.h"
#include "platform/AsciiCase.h"

namespace safenames {

bool replaceForbiddenCharacters(std::string& text)
{
    bool found = false;
    for (size_t i = 0; i < text.size();) {
        // For '\0', strchr would match the forbidden list's own terminator, hence the explicit
        // test.
        if (text[i] == '\0' || std::strchr(kForbiddenNameCharacters, text[i]) == nullptr) {
            ++i;
            continue;
        }
        found = true;
        // A trailing forbidden character is cut rather than blanked, so "A?" becomes "A" while
        // "A?B" becomes "A B"; after the erase i equals the size, which ends the loop.
        if (i + 1 == text.size()) {
            text.erase(i);
        } else {
            text[i] = ' ';
            ++i;
        }
    }
    return found;
}

std::string cleanEntryName(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.empty() || last == "." || last == "..")
        return {};
    for (const char c : last) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ':')
            return {};
    }
    return last;
}

std::string topicFolderName(const std::string& topic, std::span<const std::string> specialNames)
{
    std::string name = cleanEntryName(topic);
    if (name.empty() || name[0] == '.')
        return {};
    if (std::any_of(specialNames.begin(), specialNames.end(),
                    [&](const std::string& special) { return platform::equalNoCase(name, special); }))
        return {};
    return name;
}

std::string topicFromShowFileName(const std::string& path, std::span<const std::string> specialNames)
{
    const size_t cut = path.find_last_of("\\/");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // dot > 0 keeps a name whose only dot is its first character whole: ".show" stays ".SHOW",
    // which topicFolderName then refuses for its leading dot.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    // Only the ASCII letters, as topic folders are found: "café" becomes "CAFé" and files into
    // the folder "Café" a user already has.
    std::string upper = platform::toUpperAscii(name);
    replaceForbiddenCharacters(upper);
    const std::string topic = topicFolderName(upper, specialNames);
    return topic.empty() ? std::string(constants::kNoTopic) : topic;
}

}  // namespace safenames
