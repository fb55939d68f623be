#include "decode/TwoDecimalText.h"

#include "../QtPrinters.h"
#include "decode/LocaleFormat.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

using namespace tavrik;

namespace {

std::string twoDecimals(double value)
{
    char text[TwoDecimalTextMaxSize];
    return std::string(text, static_cast<size_t>(writeTwoDecimalText(value, ".", text)));
}

// The rule itself: the value's 15-significant-digit text (exact, from printf), rounded to
// hundredths with ties away from zero, no minus sign when that gives zero.
std::string referenceTwoDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 14);
    const int exponent = std::atoi(text + 17);
    // digits * 10^(exponent - 14), as digits down to the thousandths.
    const int shift = exponent - 14 + 3;
    if (shift >= 0)
        digits += std::string(static_cast<size_t>(shift), '0');
    else if (-shift < static_cast<int>(digits.size()))
        digits.resize(digits.size() - static_cast<size_t>(-shift));
    else
        digits = "0";
    // Thousandths to hundredths, half away from zero.
    const bool up = digits.back() >= '5';
    digits.pop_back();
    if (digits.empty())
        digits = "0";
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i)
            digits[static_cast<size_t>(i)] = '0';
        if (i < 0)
            digits.insert(0, "1");
        else
            ++digits[static_cast<size_t>(i)];
    }
    while (digits.size() < 3)
        digits.insert(0, "0");
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + digits.substr(0, digits.size() - 2) + "." +
           digits.substr(digits.size() - 2);
}

} // namespace

TEST(TwoDecimalText, CsvNumberHasTwoDecimals)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        // Exact binary ties (0.125, 0.625) and decimal texts ending in 5 (2.675) round away from zero.
        {22.5, "22.50"},
        {-0.5, "-0.50"},
        {8, "8.00"},
        {0, "0.00"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {-0.001, "0.00"},
        {1513485602, "1513485602.00"},
        {0.004, "0.00"},
        {2.675, "2.68"},
        {65436, "65436.00"},
        {5.5360000000000005, "5.54"},
        {0.625, "0.63"},
        {-0.625, "-0.63"},
        {0.005, "0.01"},
        {1.995, "2.00"},
        {-99.995, "-100.00"},
        {0.00390625, "0.00"},
        {0.0146484375, "0.01"},
        {0.015625, "0.02"},
        {5e-9, "0.00"},
        {1e20, "100000000000000000000.00"},
        {1234567.891, "1234567.89"},
        {49.76810836791992, "49.77"},
        {0.1 + 0.2, "0.30"},
        {1e-3, "0.00"},
        // The binary value is 1234567890123.125 exactly, halfway between two 15-digit texts.
        {1234567890123.125, "1234567890123.13"},
        {-1234567890123.125, "-1234567890123.13"},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(twoDecimals(c2.value), c2.text) << c2.text;
    EXPECT_EQ(LocaleFormat(QLocale(QLocale::German, QLocale::Germany)).fixed2Text(-0.5), "-0,50");
    EXPECT_EQ(twoDecimals(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

// Values as beacons hold them - 32-bit floats widened, scaled counts, short decimals, values close
// to a hundredths midpoint - against the rule written out the slow way.
TEST(TwoDecimalText, RandomValuesFollowTheRule)
{
    QRandomGenerator random(23);
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        switch (i % 5) {
        case 0: value = std::bit_cast<float>(random.generate()); break;
        case 1: value = static_cast<qint16>(random.generate()) * 0.00390625; break;
        case 2: value = random.bounded(100000000) / std::pow(10.0, random.bounded(7)); break;
        case 3: value = (random.bounded(2000000) + 0.5) / 100 + (random.bounded(3) - 1) * 1e-12; break;
        case 4: value = std::bit_cast<double>(random.generate64()); break;
        }
        if (!std::isfinite(value) || std::fabs(value) >= 1e13) // above, the text of a 16-digit value may be a tie
            continue;
        if (random.bounded(2))
            value = -value;
        ASSERT_EQ(twoDecimals(value), referenceTwoDecimals(value)) << std::to_string(value) << " " << value;
    }
}
