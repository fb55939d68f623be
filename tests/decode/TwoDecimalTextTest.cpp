#include "decode/TwoDecimalText.h"

#include "../QtPrinters.h"
#include "decode/LocaleFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace tavrik;

namespace {

std::string twoDecimals(double value)
{
    char text[TwoDecimalTextMaxSize];
    return std::string(text, static_cast<size_t>(writeTwoDecimalText(value, ".", text)));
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
