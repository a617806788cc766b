#include "imaging/IntToText.h"

#include <charconv>

std::string IntToText(int32_t value)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}
