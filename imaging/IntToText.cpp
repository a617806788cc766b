/*
 * Turns a 32-bit integer into decimal text through the platform number formatter.
 */
#include "imaging/IntToText.h"

#include "platform/NumberFormat.h"

std::string IntToText(int32_t value) { return platform::formatInt(value); }
