#pragma once

#include <cstdint>
#include <string>

// The decimal text of a number, a minus sign for negative ones, no blanks.
std::string IntToText(int32_t value);
