#pragma once

#include <cstdint>
#include <string>

// Number formatting for files and dumps that never depends on the C locale: a German locale
// still writes 1.500000, not 1,500000.
namespace platform {

// As "%d".
std::string formatInt(int64_t value);
// As "%f" (or "%.Nf"): fixed notation, rounded to the nearest with ties to even on the exact
// binary value, "inf", "-inf" and "nan" for values that are not finite.
std::string formatFixed(double value, int decimals = 6);

// Appending forms for building a line without temporaries.
void appendInt(std::string& out, int64_t value);
void appendFixed(std::string& out, double value, int decimals = 6);

}  // namespace platform
