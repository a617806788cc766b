#include "choose/TopicText.h"

#include <cstring>

namespace choose {

bool cleanTopicText(std::string& text)
{
    bool found = false;
    for (size_t i = 0; i < text.size();) {
        if (std::strchr(kForbiddenTopicCharacters, text[i]) == nullptr || text[i] == '\0') {
            ++i;
            continue;
        }
        found = true;
        if (i + 1 == text.size()) {
            text.erase(i);
        } else {
            text[i] = ' ';
            ++i;
        }
    }
    return found;
}

std::string forbiddenTopicMessage()
{
    return std::string("The following characters cannot be used in the subject name: ") + kForbiddenTopicCharacters;
}

}  // namespace choose
