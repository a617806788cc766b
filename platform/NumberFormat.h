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

// The shortest general form of value with the given significant digits (1 to 17), as the
// desktop's C library wrote it (gcvt): rounded half away from zero on the exact binary value,
// trailing zeros of the fraction dropped, the decimal point kept ("10." for ten with three
// digits, "0." for zero). Neither large nor small numbers switch to an exponent, and a whole
// part longer than the digits is kept whole: 1e9 with four digits is "1000000000.", 0.05 with
// three is "0.05". "inf", "-inf" and "nan" as formatFixed.
std::string formatSignificant(double value, int digits);

// Appending forms for building a line without temporaries.
void appendInt(std::string& out, int64_t value);
void appendFixed(std::string& out, double value, int decimals = 6);

}  // namespace platform
