#include "output/JsonNumber.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

using namespace tavrik;

TEST(JsonNumber, ShortestRoundTripTextAsStdToChars)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  100000,
                                  120000,
                                  12000,
                                  1e15,
                                  999999999999999,
                                  -999999999999990,
                                  1e16,
                                  123456789012345,
                                  1e-5,
                                  1e-4,
                                  0.001,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  1513485602,
                                  -2147483648.0,
                                  99999999,
                                  -100000000,
                                  10000,
                                  9999};
    for (int n = -70000; n <= 70000; n += 7)
        for (double v : {double(n), n / 4.0, n / 100.0, n * 0.001, n / 256.0, double(float(n * 0.0137)), n * 1e-7})
            values.push_back(v);
    for (int k = -30; k <= 30; ++k)
        values.push_back(std::pow(10.0, k));
    // Quarters and the like, whose shortest text is the exact decimal they are, up to 15 digits:
    // odd numbers of 2^-j around the largest that still fit.
    for (int j = 1; j <= 22; ++j) {
        const double largest = std::floor(999999999999999.0 / std::pow(5.0, j));
        for (double m = std::max(1.0, largest - 3); m <= largest + 3; ++m)
            values.push_back(std::ldexp(m, -j));
    }
    // Powers of two and their neighbours: where the scale of the exact search changes.
    for (int e = -80; e <= 60; ++e) {
        const double p = std::ldexp(1.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), 3 * p, std::nextafter(3 * p, 0.0)})
            values.push_back(v);
    }
    // Numbers of every length and size, widened floats, and the neighbours of short decimals and
    // of powers of ten, where the shortest text is hardest to find.
    QRandomGenerator random(42);
    for (int i = 0; i < 200000; ++i) {
        const double magnitude = std::pow(10.0, random.bounded(27.0) - 9);
        const auto bits = std::bit_cast<quint64>(magnitude) ^ (random.generate64() & 0xFFFFFFFF);
        values.push_back(std::bit_cast<double>(bits) * (i % 2 ? 1 : -1));
        const auto f = std::bit_cast<float>(random.generate());
        if (std::isfinite(f))
            values.push_back(f);
        const double shortDecimal = random.bounded(1000000) / std::pow(10.0, random.bounded(9));
        values.push_back(std::nextafter(shortDecimal, 0.0));
        values.push_back(std::nextafter(shortDecimal, 1e300));
    }
    for (int k = -9; k <= 17; ++k) {
        double p = std::pow(10.0, k);
        for (int step = 0; step < 3; ++step) {
            p = std::nextafter(p, 0.0);
            values.push_back(p);
        }
    }
    for (double value : values) {
        char expected[64];
        char actual[64];
        const std::string_view wanted(expected, std::to_chars(expected, expected + 64, value).ptr);
        ASSERT_EQ(std::string_view(actual, writeJsonNumber(actual, value)), wanted) << wanted;
    }
    char text[32];
    EXPECT_EQ(std::string_view(text, writeJsonNumber(text, std::numeric_limits<double>::quiet_NaN())), "null");
}
