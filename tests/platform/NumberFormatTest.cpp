/*
 * Checks that formatSignificant writes a value to a given number of significant digits, with a
 * trailing point when nothing follows it, halves rounded away from zero, and plain inf and nan. It
 * also checks that a locale using a decimal comma still gets a point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/NumberFormat.h"

TEST(NumberFormat, SignificantDigitsAsTheDesktopsGeneralConversionWroteThem)
{
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // 9.96 to 2 digits rounds up to 10, which takes a new digit but is still only two significant
    // ones, so it is written "10." with the point kept.
    const Case cases[] = {
        {0.05, 3, "0.05"},
        {0.5, 2, "0.5"},
        {0.000123456, 2, "0.00012"},
        {1, 2, "1."},
        {1.5, 2, "1.5"},
        {10, 3, "10."},
        {9.95f, 2, "9.9"},  // the float lies just below 9.95
        {9.95f, 3, "9.95"},
        {9.96, 2, "10."},   // rounding carries into a new digit
        {99.96, 3, "100."},
        {117.737, 4, "117.7"},
        {0.25, 1, "0.3"},   // half away from zero, not to even
        {1e9, 4, "1000000000."},
        {123456.7, 4, "123457."},  // the whole part stays whole
        {999999.7, 4, "1000000."},
        {0, 3, "0."},
        {-1.25, 2, "-1.3"},
        {-0.05, 3, "-0.05"},
        {std::numeric_limits<double>::infinity(), 3, "inf"},
        {-std::numeric_limits<double>::infinity(), 3, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 3, "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::formatSignificant(c.value, c.digits), c.text) << c.value << " to " << c.digits;
}

TEST(NumberFormat, SignificantDigitsIgnoreADecimalCommaLocale)
{
    // The test is skipped rather than failed when the system lacks this locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale on this machine";
    EXPECT_EQ(platform::formatSignificant(1.5, 2), "1.5");
    // Restores the C numeric locale so that later tests in the same process read and write numbers
    // with a point again.
    std::setlocale(LC_NUMERIC, "C");
}
