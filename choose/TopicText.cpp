/*
 * Topics use the shared safe-name rules: cleaning goes to safenames, and the message lists the
 * same characters.
 */
#include "choose/TopicText.h"

#include "collection/SafeNames.h"

namespace choose {

bool cleanTopicText(std::string& text) { return safenames::replaceForbiddenCharacters(text); }

std::string forbiddenTopicMessage()
{
    return std::string("The following characters cannot be used in the subject name: ") + kForbiddenTopicCharacters;
}

}  // namespace choose
