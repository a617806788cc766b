#pragma once

#include <string>

#include "collection/SafeNames.h"

namespace choose {

// Topics become folder names: the nine characters \ / ? * : " < > | never appear in one.
inline constexpr const char* kForbiddenTopicCharacters = safenames::kForbiddenNameCharacters;
// What the topic boxes show when no topic is chosen.
inline constexpr char kNoTopic[] = "No Topic";

// Replaces each forbidden character by a blank, or cuts it off when it is the last one; true
// when any was found.
bool cleanTopicText(std::string& text);

// "The following characters cannot be used in the subject name: " and the nine characters.
std::string forbiddenTopicMessage();

}  // namespace choose
