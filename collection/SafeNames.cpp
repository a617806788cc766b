#include "collection/SafeNames.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace safenames {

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

}  // namespace safenames
