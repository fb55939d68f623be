/*
 * numberText writes a double in general form with 15 significant digits and a caller-chosen
 * decimal character. It switches to exponent form for small or large magnitudes and rounds ties
 * away from zero. The cases fix the exact texts; the second test compares it with QLocale's 'G' 15
 * output over many generated values.
 */
#include "decode/NumberText.h"

#include "../QtPrinters.h"
#include "decode/LocaleFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tavrik;

// From the table: -0 prints as 0, values below 0.0001 or with more than 15 integer digits use E
// with a signed, at least two-digit exponent, and NaN and infinities are spelled out.
TEST(NumberText, GeneralNumberText)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {4123 * 0.001, "4.123"},
        {800 / 100.0, "8"},
        {22.5, "22.5"},
        {-0.5, "-0.5"},
        {65436, "65436"},
        {0, "0"},
        {-0.0, "0"},
        {double(0.1f), "0.100000001490116"},
        {0.00001, "1E-05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {-0.000015, "-1.5E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {-2147483648.0, "-2147483648"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1513485602, "1513485602"},
        {3.4028234663852886e38, "3.40282346638529E+38"},
        {0.00390625, "0.00390625"},
        {5.5360000000000005, "5.536"},
        {1e-300, "1E-300"},
        // Binary values exactly halfway between two 15-digit texts round away from zero.
        {1000000000000005.0, "1.00000000000001E+15"},
        {-1000000000000005.0, "-1.00000000000001E+15"},
        {10000000000000050.0, "1.00000000000001E+16"},
        {100000000000000.5, "100000000000001"},
        {10000000000000.25, "10000000000000.3"},
        {999999999999999.5, "1E+15"},
        {0x1p-22, "2.38418579101563E-07"},
        {-0x1p-22, "-2.38418579101563E-07"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(numberText(c2.value, u'.'), c2.text) << c2.text;
    // Through LocaleFormat the decimal character comes from the locale, a comma for German, also
    // inside exponent form.
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.numberText(22.5), "22,5");
    EXPECT_EQ(german.numberText(-1.5e-7), "-1,5E-07");
    EXPECT_EQ(german.numberText(123456.75), "123456,75");
}

TEST(NumberText, MatchesQLocaleFifteenDigits)
{
    // QLocale rounds the binary value to 15 digits as numberText does, ties away from zero.
    QLocale qlocale = QLocale::c();
    // Without this the C locale's toString could insert group separators that numberText never
    // writes.
    qlocale.setNumberOptions(QLocale::OmitGroupSeparator);
    std::vector<double> values;
    // Steps of 13 over plus or minus 70000, each scaled several ways, give integers, quarters,
    // hundredths, thousandths, 1/256 steps, widened floats and tiny values.
    for (int n = -70000; n <= 70000; n += 13)
        for (double v : {double(n), n / 4.0, n / 100.0, n * 0.001, n / 256.0, double(float(n * 0.0137)), n * 1e-9})
            values.push_back(v);
    // Multiplying by -3.7 each time alternates the sign and runs the magnitude across hundreds of
    // powers of ten.
    double v = 1.2345678901234567e-12;
    for (int i = 0; i < 500; ++i, v *= -3.7)
        values.push_back(v);
    for (int k = 0; k < 60; ++k)
        values.push_back(std::ldexp(3.0, -k) + std::ldexp(1.0, 53 - k));
    for (double value : values)
        ASSERT_EQ(numberText(value, u'.'), qlocale.toString(value, 'G', 15)) << value;
}
